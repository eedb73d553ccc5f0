#include "ui/monitor_tracker.h"

#include "engine/photo_engine.h"
#include "platform/display_dpi.h"
#include "platform/monitor_profile.h"
#include "ui/screen_state.h"
#include "ui/ui_scale.h"

namespace tarsel {

bool MayApplyMonitorChange(bool engineBusy, bool workerAlive) { return !engineBusy && !workerAlive; }

MonitorTracker::~MonitorTracker() { platform::PublishMonitorIccProfilePath({}); }

std::filesystem::path MonitorTracker::CurrentProfilePath() {
  const int display = SDL_GetWindowDisplayIndex(window_);
  // The monitor that shows the window is the one under its centre.
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &width, &height);
  return files_.PathFor(source_.ReadProfile(display < 0 ? 0 : display, x + width / 2, y + height / 2));
}

bool MonitorTracker::ApplyPendingChange(PhotoEngine& engine) {
  if (source_.TakeProfileChange()) checkPending_ = true;
  if (!checkPending_) return false;
  if (!MayApplyMonitorChange(engine.IsBusy(), engine.busyCounter.load() != 0)) return false;
  return ApplyCurrentProfile(engine);
}

bool MonitorTracker::ApplyCurrentProfile(PhotoEngine& engine) {
  source_.TakeProfileChange();
  checkPending_ = false;
  const std::filesystem::path path = CurrentProfilePath();
  // The same monitor profile as the photo's colours were made for: nothing to do.
  if (path == engine.imageHandler.monitorProfilePath) return false;
  platform::PublishMonitorIccProfilePath(path);
  engine.UpdateMonitorProfile();
  return true;
}

bool MonitorTracker::ApplyDpiChange(PhotoEngine& engine) {
  if (!source_.TakeResourceChange()) return false;
  // Taken as it comes, below 1 too, as far as the window leaves room for it.
  Screens(engine).desktopUiScale = static_cast<float>(platform::ReadDesktopDpi() / platform::kStandardDpi);
  return FitUiScaleToWindow(engine);
}

void RefreshViewsForNewMonitor(PhotoEngine& engine) {
  // With a result, the update step redraws it in the new colours. Without
  // one, running it here would predict on the GUI thread; the processed view
  // still shows the photo itself then, so both views are refreshed instead.
  if (engine.predictor.resultValid.load()) {
    engine.UpdateImage(true, {}, false);
  } else {
    engine.RefreshView();
  }
}

}  // namespace tarsel
