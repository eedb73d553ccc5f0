// The strip of batch cards above the bottom bar. Not built yet: it draws
// nothing.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawBatchStrip(int clientWidth, int clientHeight) { (void)clientWidth, (void)clientHeight; }

}  // namespace tarsel
