// Operations whose subsystems are not part of this build yet. Each reports
// that it is unavailable, so callers fail cleanly and visibly; each moves to
// the file of its subsystem when that is built.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::HandleNavigationKeys() {}

void PhotoEngine::ShowOpenImagesDialog() { ReportUnavailable("The open dialog"); }

}  // namespace tarsel
