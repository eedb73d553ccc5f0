#include "platform/message_box.h"

#include <system_error>
#include <thread>

#include "platform/message_sink.h"
#include "platform/text_conversion.h"

namespace tarsel {

namespace {
constexpr int kConversionFailed = 6;
}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, int iconKind, int buttonKind) {
  std::wstring wideText, wideCaption;
  if (!Utf8ToWideInto(text.c_str(), wideText) || !Utf8ToWideInto(caption.c_str(), wideCaption))
    return kConversionFailed;
  // The round trip ends each text at its first zero character and replaces
  // invalid UTF-8, which the window system would otherwise refuse.
  return platform::ShowPlatformMessageBox({WideToUtf8(wideText), WideToUtf8(wideCaption), iconKind, buttonKind});
}

int MessageBoxUtf8(std::string text, std::string caption) { return ShowMessageBox(text, caption, 0, 0); }

void ShowMessageOnThread(const std::string& heading, const std::string& message, const std::string& caption) {
  const std::string text = heading + ":\n" + message;
  try {
    std::thread box([&] { MessageBoxUtf8(text, caption); });
    box.join();
  } catch (const std::system_error&) {
    // No thread to be had: the message still matters more than the thread.
    MessageBoxUtf8(text, caption);
  }
}

}  // namespace tarsel
