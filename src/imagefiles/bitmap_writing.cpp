#include "imagefiles/bitmap_writing.h"

#include <array>
#include <span>
#include <string_view>

#include "imagefiles/bmp_encoding.h"
#include "imagefiles/encoded_file_memory.h"
#include "imagefiles/image_library_messages.h"
#include "imagefiles/jpeg_encoding.h"
#include "pixels/thread_budget.h"
#include "platform/replacement_file.h"

namespace tarsel {
namespace {

// Encodes in memory first: FreeImage does not check its file writes (a full
// disk would pass unnoticed) and leaks when a write fails midway.
bool WriteEncoded(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                  const PhotoMetadata* metadata, int orientation, std::string* warning, std::string& reason) {
  if (bitmap == nullptr) {
    reason = "No image to write to " + target.string();
    return false;
  }
  EncodedFileMemory memory;
  // The encoder's own messages, not those of a photo that another thread
  // decodes meanwhile (the command line's next photo, a batch's thumbnail).
  const ImageLibraryMessageCollector messages;
  // A JPEG on several threads at once, in strips; a BMP's alpha said to be one.
  std::string failure;
  const bool encoded = format == FIF_JPEG && EncodesInStrips(bitmap, flags)
                           ? EncodeJpegInStrips(bitmap, flags, ProcessorThreads(), memory, failure)
                       : format == FIF_BMP && EncodesBmpWithAlpha(bitmap) ? EncodeBmpWithAlpha(bitmap, memory, failure)
                                                                          : memory.Save(bitmap, format, flags);
  if (!encoded) {
    const std::string cause = failure.empty() ? messages.Text() : failure;
    reason = "Cannot write " + target.string() + (cause.empty() ? "" : ": " + cause);
    return false;
  }
  std::array<std::span<const std::uint8_t>, 2> pieces = {memory.Bytes(), {}};
  MetadataEmbedding embedding;
  if (metadata != nullptr) {
    const SavedPicture picture{static_cast<int>(FreeImage_GetWidth(bitmap)),
                               static_cast<int>(FreeImage_GetHeight(bitmap)), orientation};
    std::string cause;
    switch (embedding.Embed(*metadata, picture, pieces[0], cause)) {
      case MetadataEmbedding::Outcome::kWritten: pieces = embedding.Pieces(); break;
      case MetadataEmbedding::Outcome::kNothingToWrite: break;
      case MetadataEmbedding::Outcome::kFailed:
        if (orientation != 1) {
          reason = "Cannot write the orientation of the image into " + target.string() + ": " + cause;
          return false;
        }
        if (warning != nullptr) *warning = "Failed to store metadata into image";
        break;
    }
  }
  const auto text = [](std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const std::array<std::string_view, 2> contents = {text(pieces[0]), text(pieces[1])};
  if (const std::error_code error = platform::ReplaceFileContents(target, contents)) {
    reason = "Cannot write " + target.string() + ": " + error.message();
    return false;
  }
  return true;
}

}  // namespace

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason) {
  return WriteEncoded(bitmap, format, flags, target, nullptr, 1, nullptr, reason);
}

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     const PhotoMetadata& metadata, int orientation, std::string& warning, std::string& reason) {
  return WriteEncoded(bitmap, format, flags, target, &metadata, orientation, &warning, reason);
}

}  // namespace tarsel
