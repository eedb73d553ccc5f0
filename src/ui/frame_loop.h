// The frame loop of the main window, on the GUI thread.
#pragma once

namespace tarsel {

class PhotoEngine;
class MonitorTracker;

// Runs frames until the window is closed (by the user, by a run state that
// asks for it, or by SIGTERM or SIGINT). Each frame: the desktop's events; the
// close test; the release of replaced textures; ImGui's new frame; navigation
// keys; every third frame a step of a confirmed save; the screens; drawing and
// presenting; then the deferred actions, a change of the desktop's DPI and,
// while nothing is being processed, a noted monitor change. At rest it waits
// for events between frames (frame_schedule.h).
void RunFrameLoop(PhotoEngine& engine, MonitorTracker& monitors);

// Whether the run state lets the window stay open: 0 (normal) or 6 (an apply
// waits for the worker).
bool RunStateKeepsWindowOpen(int runState);

}  // namespace tarsel
