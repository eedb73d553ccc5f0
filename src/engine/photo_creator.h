// The retouching tool: the engine with the tool's identity, models, names and
// host-visible settings fixed, and the tool's own update step.
#pragma once

#include "engine/photo_engine.h"

namespace tarsel {

class PhotoCreator : public PhotoEngine {
 public:
  explicit PhotoCreator(bool standaloneEngine);
  // The worker runs this class's update step: it must have ended before the
  // tool's part of the engine is taken apart.
  ~PhotoCreator() override;
};

}  // namespace tarsel
