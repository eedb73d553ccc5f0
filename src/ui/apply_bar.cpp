// The last row of the main window: the settings button, the portrait scale
// and the buttons that finish the work. Not built yet: it draws nothing.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawApplyBar() {}

}  // namespace tarsel
