// The one place where the program's message boxes end up: a window when a
// display is available, otherwise a line on standard error; tests put their
// own sink in its place.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarsel::platform {

// Icon kinds: 1 warning, 2 error, 3 question, any other information.
// Button kinds: 1 OK and Cancel, 2 Yes and No, any other OK only.
struct MessageBoxRequest {
  std::string text, caption;
  int iconKind = 0;
  int buttonKind = 0;
};

// Result codes of a message box.
enum MessageBoxResult : int {
  kMessageBoxOk = 0,
  kMessageBoxCancel = 1,
  kMessageBoxYes = 2,
  kMessageBoxNo = 3,
  kMessageBoxOkOfKind3 = 4,  // OK pressed in a box of button kind 3
  kMessageBoxOther = 5,
};

// The button the user pressed, before it is turned into a result code.
enum class MessageBoxAnswer { kOk, kCancel, kYes, kNo, kOther };

// The result code of `answer` in a box of `buttonKind`.
int MessageBoxResultFor(MessageBoxAnswer answer, int buttonKind);

struct MessageBoxButton {
  MessageBoxAnswer answer;
  const char* label;
  bool onEnter;   // pressed by the Enter key
  bool onEscape;  // pressed by the Escape key
};

// The buttons of a box of `buttonKind`, left to right. Escape answers nothing
// in a Yes/No box: the user has to choose.
std::vector<MessageBoxButton> MessageBoxButtons(int buttonKind);

// The answer given without asking: the box's first button.
MessageBoxAnswer DefaultMessageBoxAnswer(int buttonKind);

// The icon shown for `iconKind`; the question kind shows the information icon,
// as windows of this platform have no question icon.
enum class MessageBoxIcon { kInformation, kWarning, kError };
MessageBoxIcon MessageBoxIconFor(int iconKind);

// Shows the box through the current sink and returns its result code. Blocks
// the calling thread until the box is closed. Any thread may call it.
int ShowPlatformMessageBox(const MessageBoxRequest& request);

// Replaces the sink and returns the previous one; an empty sink restores the
// default. The default sink shows a window when DISPLAY or WAYLAND_DISPLAY is
// set and TARSEL_NO_DIALOGS is not, else writes "caption: text" as one line to
// standard error and answers with the first button.
using MessageBoxSink = std::function<int(const MessageBoxRequest&)>;
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

}  // namespace tarsel::platform
