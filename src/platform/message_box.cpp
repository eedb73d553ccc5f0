#include "platform/message_box.h"

#include <system_error>
#include <thread>

#include "platform/message_sink.h"
#include "platform/text_conversion.h"

namespace tarsel {

int ShowMessageBox(const std::string& text, const std::string& caption, int iconKind, int buttonKind) {
  // Invalid UTF-8 would make the window system refuse the box.
  return platform::ShowPlatformMessageBox({SanitizeUtf8(text), SanitizeUtf8(caption), iconKind, buttonKind});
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
