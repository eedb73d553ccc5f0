// When the frame loop draws its next frame. At rest (nothing animating, no
// work under way, no input) it waits for events instead of drawing: a window
// that draws 60 pictures a second of an unchanged screen keeps a processor
// core busy. The wait ends at once with any input or any frame asked for
// through the engine's RedrawRequests, and at the latest after a short poll
// interval for what arrives without an event (a monitor profile or desktop
// setting published on the X server, a termination signal).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/toast_queue.h"

namespace tarsel {

// The longest wait between two looks at what arrives without an event.
constexpr int kFramePollIntervalMs = 250;
// The same while the file dialog is open: its answer arrives through a pipe,
// not as an event, and the user waits for it.
constexpr int kFileDialogPollIntervalMs = 50;
// Frames drawn after each input event: ImGui shows some of an input's
// effects (a popup opening, a layout that changed) a frame or two later.
constexpr int kFramesAfterInput = 3;
// A toast changes on screen in its first and last half second (its fading
// in, and its fading out and removal after `durationMs`); between them it
// stands still.
constexpr std::int64_t kToastChangeNs = 500'000'000;

// What decides the next frame, gathered after each frame.
struct FrameNeeds {
  bool redrawRequested = false;  // a frame was asked for
  bool busy = false;             // work under way or just ended: its progress shows every frame
  bool animating = false;        // something drawn moves by itself (AnimateNextFrame)
  bool inputActive = false;      // a mouse button held or text being typed
  bool fileDialogOpen = false;   // its answer is looked for between frames
  int framesOwedToInput = 0;     // of kFramesAfterInput, still to draw
  // The last frame showed a change that was asked for (a new picture or
  // list, a zoom that came to its end): ImGui lays such a change out (the
  // scroll ranges, the scrollbars) from the frame after, which must follow.
  bool settling = false;
  std::optional<std::int64_t> nextToastChangeNs;  // on the steady clock
};

// Called while drawing by whatever moves on screen by itself (the spinner
// turning): the next frame follows at once. GUI thread only.
void AnimateNextFrame();
// The frame loop, after a frame: whether anything drawn in it asked for the
// next one; the request is cleared.
bool TakeAnimationRequest();

// Milliseconds to wait for an event before the next frame at `nowNs`: 0 to
// draw at once, else up to kFramePollIntervalMs (a wait that ends without an
// event draws nothing unless something then asks for a frame); while the
// file dialog is open, up to kFileDialogPollIntervalMs.
int WaitBeforeNextFrameMs(const FrameNeeds& needs, std::int64_t nowNs);

// The next time at or after `nowNs` when one of `toasts` changes on screen:
// `nowNs` while one is in its first or last half second, else the start of
// the nearest last half second; none when no toast will change any more.
std::optional<std::int64_t> NextToastChangeNs(const std::vector<Toast>& toasts, std::int64_t nowNs);

}  // namespace tarsel
