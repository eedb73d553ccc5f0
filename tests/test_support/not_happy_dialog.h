// Driving the "Not happy?" dialog in the screen harness: opening it from the
// save row, whether it is open, and frames drawn only when the frame loop at
// rest would draw them.
#pragma once

#include <functional>

#include "test_support/screen_harness.h"

namespace tarsel::test {

// The dialog's popup (and its window) name.
inline constexpr char kNotHappyDialog[] = "Not happy?";

// Clicks "Not happy?" in the save row and draws frames until the dialog
// shows "Send photo"; false (with a test failure) when it does not.
bool OpenNotHappyDialog(ScreenHarness& ui);
// The dialog is open (its popup, whether or not drawn yet).
bool NotHappyDialogOpen();
// The spinner's window was drawn in the last frame.
bool NotHappySpinnerShown();

// Frames until `done` holds, each one drawn only when the frame loop at rest
// would draw it: the last frame asked for the next (something turning on
// screen), or another thread asked for one (a toast queued). The loop's
// other reasons to draw (input, work in progress, toasts fading) are left
// out, so what ends here ends in the program too. False when `done` did not
// hold within 10 s.
bool FramesAtRestUntil(ScreenHarness& ui, const std::function<bool()>& done);

}  // namespace tarsel::test
