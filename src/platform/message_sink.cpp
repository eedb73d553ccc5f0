/*
 * Routes every message-box request through one replaceable sink. The default sink shows an SDL
 * window when a display variable is set and TARSEL_NO_DIALOGS is not; otherwise, or when the
 * window fails, it writes one line to standard error. Buttons, icon and result code come from
 * small tables that both paths share, so a window and the text line answer with the same codes.
 * ShowPlatformMessageBox copies the sink under a mutex and calls it outside, so SetMessageBoxSink
 * can run on any thread, even from inside a sink.
 */
#include "platform/message_sink.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tarsel::platform {

namespace {

// Guards currentSink only; the sink call itself never runs under it.
std::mutex sinkMutex;
MessageBoxSink currentSink;  // empty: the default sink

// A variable set to the empty string counts as unset.
bool VariableSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// TARSEL_NO_DIALOGS with any non-empty value wins over a display being present.
bool CanShowWindow() {
  return !VariableSet("TARSEL_NO_DIALOGS") && (VariableSet("DISPLAY") || VariableSet("WAYLAND_DISPLAY"));
}

int AnswerOnStandardError(const MessageBoxRequest& request) {
  // One line per box, so that a log reader sees each box whole.
  std::string text = request.caption + ": " + request.text;
  // Newlines and carriage returns become spaces, so a box always takes exactly one line.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // Answers as if the first button were pressed: kind 2 gives kYes, result 2; kind 3 gives kOk,
  // result 4.
  return MessageBoxResultFor(DefaultMessageBoxAnswer(request.buttonKind), request.buttonKind);
}

// Question kind 3 lands on the information icon, because MessageBoxIconFor maps every unknown kind
// there.
Uint32 IconFlag(int iconKind) {
  switch (MessageBoxIconFor(iconKind)) {
    case MessageBoxIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::kError: return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::kInformation: break;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

// Shows the window; false when no window could be shown.
bool ShowWindow(const MessageBoxRequest& request, MessageBoxAnswer& answer) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (const MessageBoxButton& button : MessageBoxButtons(request.buttonKind)) {
    const Uint32 flags = (button.onEnter ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                         (button.onEscape ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
    // The answer's enum value serves as the SDL button id, so the id SDL reports back casts
    // straight to MessageBoxAnswer.
    buttons.push_back({flags, static_cast<int>(button.answer), button.label});
  }
  // `data` points into `buttons` and into the request's strings, so both must outlive the
  // SDL_ShowMessageBox call below.
  const SDL_MessageBoxData data{IconFlag(request.iconKind), nullptr, request.caption.c_str(),
                                request.text.c_str(), static_cast<int>(buttons.size()), buttons.data(), nullptr};
  // SDL keeps global state while a box is up; one box at a time.
  static std::mutex windowMutex;
  std::lock_guard lock(windowMutex);
  int pressed = -1;
  // On failure the caller falls back to standard error, so the text still reaches the user.
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    std::fprintf(stderr, "Cannot show a message box: %s\n", SDL_GetError());
    return false;
  }
  // -1: the box was closed without a button.
  answer = pressed < 0 ? MessageBoxAnswer::kOther : static_cast<MessageBoxAnswer>(pressed);
  return true;
}

int DefaultSink(const MessageBoxRequest& request) {
  MessageBoxAnswer answer = MessageBoxAnswer::kOther;
  // A failed window and a missing display both end in the standard-error line, which also supplies
  // the answer.
  if (CanShowWindow() && ShowWindow(request, answer)) return MessageBoxResultFor(answer, request.buttonKind);
  return AnswerOnStandardError(request);
}

}  // namespace

// Example: kOk in a box of kind 3 gives 4 and in any other kind gives 0; kOther gives 5.
int MessageBoxResultFor(MessageBoxAnswer answer, int buttonKind) {
  switch (answer) {
    case MessageBoxAnswer::kOk: return buttonKind == 3 ? kMessageBoxOkOfKind3 : kMessageBoxOk;
    case MessageBoxAnswer::kCancel: return kMessageBoxCancel;
    case MessageBoxAnswer::kYes: return kMessageBoxYes;
    case MessageBoxAnswer::kNo: return kMessageBoxNo;
    case MessageBoxAnswer::kOther: break;
  }
  return kMessageBoxOther;
}

// front() is always valid, because every button kind has at least one button.
MessageBoxAnswer DefaultMessageBoxAnswer(int buttonKind) { return MessageBoxButtons(buttonKind).front().answer; }

// Kind 1 binds Enter to OK and Escape to Cancel; the single OK of the default kind takes both
// keys.
std::vector<MessageBoxButton> MessageBoxButtons(int buttonKind) {
  switch (buttonKind) {
    case 1:
      return {{MessageBoxAnswer::kOk, "OK", true, false}, {MessageBoxAnswer::kCancel, "Cancel", false, true}};
    case 2:
      return {{MessageBoxAnswer::kYes, "Yes", true, false}, {MessageBoxAnswer::kNo, "No", false, false}};
    default:
      return {{MessageBoxAnswer::kOk, "OK", true, true}};
  }
}

// Every value except 1 and 2, question kind 3 included, gives the information icon.
MessageBoxIcon MessageBoxIconFor(int iconKind) {
  switch (iconKind) {
    case 1: return MessageBoxIcon::kWarning;
    case 2: return MessageBoxIcon::kError;
    default: return MessageBoxIcon::kInformation;
  }
}

int ShowPlatformMessageBox(const MessageBoxRequest& request) {
  MessageBoxSink sink;
  {
    // Only the copy of the sink happens under the lock.
    std::lock_guard lock(sinkMutex);
    sink = currentSink;
  }
  // Called outside the lock: a box blocks for as long as the user likes, and
  // a sink may itself replace the sink.
  return sink ? sink(request) : DefaultSink(request);
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard lock(sinkMutex);
  // The swap hands the old sink back to the caller; passing an empty sink makes
  // ShowPlatformMessageBox use DefaultSink again.
  std::swap(currentSink, sink);
  return sink;
}

}  // namespace tarsel::platform
