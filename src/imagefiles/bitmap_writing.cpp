#include "imagefiles/bitmap_writing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imagefiles/image_library_messages.h"
#include "platform/replacement_file.h"

namespace tarsel {
namespace {

// The stream FreeImage writes to, with the first write error kept: FreeImage
// does not check its writes, so a full disk would otherwise pass unnoticed.
struct WriteTarget {
  std::FILE* stream = nullptr;
  int error = 0;
};

WriteTarget& TargetOf(fi_handle handle) { return *static_cast<WriteTarget*>(handle); }

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fread(buffer, size, count, TargetOf(handle).stream));
}

unsigned DLL_CALLCONV WriteProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  WriteTarget& target = TargetOf(handle);
  const std::size_t written = std::fwrite(buffer, size, count, target.stream);
  if (written != count && target.error == 0) target.error = errno != 0 ? errno : EIO;
  return static_cast<unsigned>(written);
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin) {
  return std::fseek(TargetOf(handle).stream, offset, origin);
}

long DLL_CALLCONV TellProc(fi_handle handle) { return std::ftell(TargetOf(handle).stream); }

}  // namespace

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason) {
  if (bitmap == nullptr) {
    reason = "No image to write to " + target.string();
    return false;
  }
  platform::ReplacementFile file;
  if (!file.Create(target, reason)) return false;
  FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
  WriteTarget writeTarget{file.Stream()};
  FreeImage_SetOutputMessage(OnImageLibraryMessage);
  ClearImageLibraryMessage();
  errno = 0;
  const bool written = FreeImage_SaveToHandle(format, bitmap, &io, &writeTarget, flags);
  if (writeTarget.error != 0) {
    reason = "Cannot write " + target.string() + ": " + std::strerror(writeTarget.error);
    return false;
  }
  if (!written) {
    const std::string cause = LastImageLibraryMessage();
    reason = "Cannot write " + target.string() + (cause.empty() ? "" : ": " + cause);
    return false;
  }
  return file.Commit(reason);
}

}  // namespace tarsel
