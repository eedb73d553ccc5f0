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

  // The network's output without mask or strength: colour and alpha (at most
  // 1) in the caller's 4-channel image of the photo's size.
  bool GetLayerOutput(ImageBuffer& layer, bool firstChannelOne) override;
};

}  // namespace tarsel
