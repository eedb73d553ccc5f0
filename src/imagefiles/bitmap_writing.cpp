#include "imagefiles/bitmap_writing.h"

#include <string_view>

#include "imagefiles/image_library_messages.h"
#include "platform/replacement_file.h"

namespace tarsel {

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason) {
  if (bitmap == nullptr) {
    reason = "No image to write to " + target.string();
    return false;
  }
  // Encoded in memory first: FreeImage does not check its file writes (a
  // full disk would pass unnoticed) and leaks when a write fails midway.
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (memory == nullptr) {
    reason = "Not enough RAM to write " + target.string();
    return false;
  }
  FreeImage_SetOutputMessage(OnImageLibraryMessage);
  ClearImageLibraryMessage();
  BYTE* data = nullptr;
  DWORD size = 0;
  bool written = false;
  if (!FreeImage_SaveToMemory(format, bitmap, memory, flags) || !FreeImage_AcquireMemory(memory, &data, &size)) {
    const std::string cause = LastImageLibraryMessage();
    reason = "Cannot write " + target.string() + (cause.empty() ? "" : ": " + cause);
  } else if (const std::error_code error = platform::ReplaceFileContents(
                 target, std::string_view(reinterpret_cast<const char*>(data), size))) {
    reason = "Cannot write " + target.string() + ": " + error.message();
  } else {
    written = true;
  }
  FreeImage_CloseMemory(memory);
  return written;
}

}  // namespace tarsel
