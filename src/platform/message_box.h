// The program's message boxes: shown at start-up, for warnings of the
// inference library loader and for fatal errors.
#pragma once

#include <string>

namespace tarsel {

// Shows a blocking box. Icon kinds: 1 warning, 2 error, 3 question, any other
// information. Button kinds: 1 OK and Cancel, 2 Yes and No, any other OK only.
// Result: 0 OK (4 for OK in a box of button kind 3), 1 Cancel, 2 Yes, 3 No,
// 5 any other answer. Each text is shown up to its first zero character, with
// invalid UTF-8 replaced (SanitizeUtf8).
int ShowMessageBox(const std::string& text, const std::string& caption, int iconKind, int buttonKind);

// An information box with one OK button.
int MessageBoxUtf8(std::string text, std::string caption);

// Shows heading + ":\n" + message in an information box on a thread of its
// own and waits for that thread, so the caller blocks until the box is closed.
void ShowMessageOnThread(const std::string& heading, const std::string& message, const std::string& caption);

}  // namespace tarsel
