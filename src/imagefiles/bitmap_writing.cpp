/*
 * Turns a FreeImage bitmap into a finished file. WriteEncoded encodes the bitmap into memory with
 * one of three encoders, can splice the photo's metadata into the encoded bytes, and hands the
 * resulting pieces to platform::ReplaceFileContents. Both public overloads lead to WriteEncoded;
 * the plain one passes no metadata, orientation 1, no warning string and no abandon flag.
 * Cancellation is checked before encoding and after it, and the flag also goes to the replacement
 * step. Every failure returns false with `reason` naming the target.
 */
#include "imagefiles/bitmap_writing.h"

#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "imagefiles/bmp_encoding.h"
#include "imagefiles/encoded_file_memory.h"
#include "imagefiles/image_library_messages.h"
#include "imagefiles/jpeg_encoding.h"
#include "imagefiles/metadata_embedding.h"
#include "pixels/thread_budget.h"
#include "platform/replacement_file.h"

namespace tarsel {
namespace {

// Encodes in memory first: FreeImage does not check its file writes (a full
// disk would pass unnoticed) and leaks when a write fails midway.
bool WriteEncoded(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                  const PhotoMetadata* metadata, int orientation, std::string* warning, std::string& reason,
                  const std::atomic<bool>* abandon) {
  // A null bitmap fails at once, before any cancellation check or encoding.
  if (bitmap == nullptr) {
    reason = "No image to write to " + target.string();
    return false;
  }
  // True only while the flag is raised, and then it also sets the cancellation reason; the
  // possibly null pointer is handed to platform::Abandoned as it is.
  const auto abandoned = [&] {
    if (!platform::Abandoned(abandon)) return false;
    reason = "Cannot write " + target.string() + ": " + std::make_error_code(std::errc::operation_canceled).message();
    return true;
  };
  if (abandoned()) return false;
  EncodedFileMemory memory;
  // The encoder's own messages, not those of a photo that another thread
  // decodes meanwhile (the command line's next photo, a batch's thumbnail).
  const ImageLibraryMessageCollector messages;
  // A JPEG on several threads at once, in strips; a BMP's alpha said to be one.
  std::string failure;
  // JPEG goes in strips over ProcessorThreads() when EncodesInStrips agrees. A 32-bit FIT_BITMAP
  // saved as BMP goes to EncodeBmpWithAlpha. Everything else, for example a 24-bit BMP, goes to
  // FreeImage's own writer through memory.Save.
  const bool encoded = format == FIF_JPEG && EncodesInStrips(bitmap, flags)
                           ? EncodeJpegInStrips(bitmap, flags, ProcessorThreads(), memory, failure)
                       : format == FIF_BMP && EncodesBmpWithAlpha(bitmap) ? EncodeBmpWithAlpha(bitmap, memory, failure)
                                                                          : memory.Save(bitmap, format, flags);
  if (!encoded) {
    // The strip and BMP encoders fill `failure` themselves. memory.Save leaves it empty, so the
    // collected library messages explain that case. When both are empty, the reason is only
    // "Cannot write <target>".
    const std::string cause = failure.empty() ? messages.Text() : failure;
    reason = "Cannot write " + target.string() + (cause.empty() ? "" : ": " + cause);
    return false;
  }
  if (abandoned()) return false;  // the encoding may take seconds
  // Without metadata the file is the encoded bytes as a single piece.
  std::vector<std::span<const std::uint8_t>> pieces = {memory.Bytes()};
  MetadataEmbedding embedding;
  if (metadata != nullptr) {
    // The metadata describes the pixels as they are written: the bitmap's own width and height,
    // with the orientation passed through.
    const SavedPicture picture{static_cast<int>(FreeImage_GetWidth(bitmap)),
                               static_cast<int>(FreeImage_GetHeight(bitmap)), orientation};
    std::string cause;
    // kWritten replaces the single piece with the embedding's pieces. kNothingToWrite keeps the
    // encoded bytes alone. kFailed stops before the target is touched.
    switch (embedding.Embed(*metadata, picture, pieces[0], cause)) {
      case MetadataEmbedding::Outcome::kWritten: pieces = embedding.Pieces(); break;
      case MetadataEmbedding::Outcome::kNothingToWrite: break;
      case MetadataEmbedding::Outcome::kFailed:
        reason = "Cannot write the orientation of the image into " + target.string() + ": " + cause;
        return false;
    }
    // Left-out metadata is only a warning and the file is still written. Without a warning string
    // (the plain overload), the note is dropped.
    if (!embedding.LeftOut().empty() && warning != nullptr)
      *warning = "Metadata of " + metadata->Source() + " left out of " + target.string() + ": " + embedding.LeftOut();
  }
  std::vector<std::string_view> contents;
  // Each byte span is viewed as chars over the same bytes, in order, which is the form
  // ReplaceFileContents takes.
  for (const auto piece : pieces) contents.emplace_back(reinterpret_cast<const char*>(piece.data()), piece.size());
  if (const std::error_code error =
          platform::ReplaceFileContents(target, contents, platform::ReplacedPermissions::kInherit, abandon)) {
    // A nonzero error code from the replacement becomes the reason, with its message.
    reason = "Cannot write " + target.string() + ": " + error.message();
    return false;
  }
  return true;
}

}  // namespace

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason) {
  // Orientation 1 together with null metadata, warning and abandon flag.
  return WriteEncoded(bitmap, format, flags, target, nullptr, 1, nullptr, reason, nullptr);
}

bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     const PhotoMetadata& metadata, int orientation, std::string& warning, std::string& reason,
                     const std::atomic<bool>* abandon) {
  return WriteEncoded(bitmap, format, flags, target, &metadata, orientation, &warning, reason, abandon);
}

}  // namespace tarsel
