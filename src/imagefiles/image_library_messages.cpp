/*
 * Routes FreeImage and TIFF codec messages to one handler, which keeps the latest one under a
 * mutex for any thread and passes it to the innermost collector on the calling thread. Collectors
 * chain through a thread-local pointer: each constructor saves the previous collector and its
 * destructor restores it, so destroying them out of order would restore the wrong one.
 */
#include "imagefiles/image_library_messages.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tarsel {
namespace {

std::mutex messageLock;
std::string& LastMessage() {
  static std::string text;
  return text;
}

thread_local ImageLibraryMessageCollector* collector = nullptr;

void KeepTiffMessage(const char* module, const char* format, va_list arguments) {
  char text[1024];
  // vsnprintf cuts longer messages to 1023 characters and always ends the buffer with a
  // terminator.
  std::vsnprintf(text, sizeof text, format, arguments);
  OnImageLibraryMessage(FIF_TIFF, (module != nullptr ? std::string(module) + ": " + text : std::string(text)).c_str());
}

}  // namespace

void KeepImageLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_SetOutputMessage(OnImageLibraryMessage); });
}

void KeepTiffMessages() {
  TIFFSetErrorHandler(KeepTiffMessage);
  TIFFSetWarningHandler(KeepTiffMessage);
}

void DLL_CALLCONV OnImageLibraryMessage(FREE_IMAGE_FORMAT, const char* message) {
  const std::string text = message != nullptr ? message : "";
  // The collector pointer is thread-local, so it needs no lock; only the shared last message is
  // guarded.
  if (collector != nullptr) collector->Add(text);
  std::lock_guard guard(messageLock);
  LastMessage() = text;
}

ImageLibraryMessageCollector::ImageLibraryMessageCollector() : outer_(collector) {
  KeepImageLibraryMessages();
  collector = this;
}

ImageLibraryMessageCollector::~ImageLibraryMessageCollector() { collector = outer_; }

void ImageLibraryMessageCollector::Add(const std::string& message) {
  // Empty messages are skipped, so "a", "", "b" gives "a; b".
  if (message.empty()) return;
  if (!text_.empty()) text_ += "; ";
  text_ += message;
}

std::string LastImageLibraryMessage() {
  std::lock_guard guard(messageLock);
  return LastMessage();
}

void ClearImageLibraryMessage() {
  std::lock_guard guard(messageLock);
  LastMessage().clear();
}

}  // namespace tarsel
