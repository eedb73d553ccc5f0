// Keeps the photo in the colours of the monitor that shows the window. A
// change (the window moved to another monitor, a monitor came or went, or a
// profile was published anew) is noted when it happens and applied between
// frames, and only while no processing worker or batch runs, since they use
// the colour transforms: the monitor's profile is published to every thread
// and the photo's transforms and its unprocessed view are rebuilt; the caller
// then refreshes the views.
#pragma once

#include <SDL.h>

#include <filesystem>

#include "platform/monitor_profile_files.h"
#include "platform/monitor_profile_source.h"

namespace tarsel {

class PhotoEngine;

class MonitorTracker {
 public:
  explicit MonitorTracker(SDL_Window* window) : window_(window) {}
  // Publishes "no profile" again: the files of the profiles go with the object.
  ~MonitorTracker();
  MonitorTracker(const MonitorTracker&) = delete;
  MonitorTracker& operator=(const MonitorTracker&) = delete;

  // The window moved or the set of monitors changed.
  void NoteWindowMoved() { checkPending_ = true; }
  // Applies a pending change unless the engine is busy; the first call always
  // checks. Returns true when the monitor profile of the photo changed.
  bool ApplyPendingChange(PhotoEngine& engine);
  // Applies the current monitor's profile now; for the window's start, when
  // no worker can be running yet.
  bool ApplyCurrentProfile(PhotoEngine& engine);

  // The profile file of the monitor that shows the window now; empty for sRGB.
  std::filesystem::path CurrentProfilePath();

  // Rescales the interface when the desktop's DPI changed since the last
  // call; true when it did. Between frames only.
  bool ApplyDpiChange(PhotoEngine& engine);

 private:
  SDL_Window* window_;
  platform::MonitorProfileSource source_;
  platform::MonitorProfileFiles files_;
  bool checkPending_ = true;
};

// Redraws both views of the photo after its monitor profile changed.
void RefreshViewsForNewMonitor(PhotoEngine& engine);

// Whether a noted monitor change may be applied now: never while processing
// or a batch runs.
bool MayApplyMonitorChange(bool engineBusy, bool workerAlive);

}  // namespace tarsel
