/*
 * Carries a prepared save out of an ImageHandler so that its encoding and writing can run later,
 * on its own, through WriteBitmapFile. TakeOutputWrite moves the handler's bitmap, pixels and
 * metadata into the write, copies the target path, and leaves those handler members moved-from.
 * Move assignment frees the old bitmap before its pixels.
 */
#include "imagefiles/output_file_write.h"

#include <utility>

#include <FreeImage.h>

#include "imagefiles/bitmap_writing.h"
#include "imagefiles/image_handler.h"

namespace tarsel {

OutputFileWrite& OutputFileWrite::operator=(OutputFileWrite&& other) noexcept {
  if (this != &other) {
    // The old bitmap goes before its pixels.
    OutputFileWrite old(std::move(*this));
    bits_ = std::move(other.bits_);
    bitmap_ = std::move(other.bitmap_);
    format_ = other.format_;
    flags_ = other.flags_;
    orientation_ = other.orientation_;
    target_ = std::move(other.target_);
    metadata_ = std::move(other.metadata_);
  }
  return *this;
}

bool OutputFileWrite::Run(std::string& warning, std::string& reason) const {
  // The format is kept as an int and only cast back to FreeImage's type here.
  return WriteBitmapFile(bitmap_.get(), static_cast<FREE_IMAGE_FORMAT>(format_), flags_, target_, metadata_,
                         orientation_, warning, reason);
}

OutputFileWrite ImageHandler::TakeOutputWrite(const std::filesystem::path& target) {
  OutputFileWrite write;
  write.bitmap_ = std::move(outputBitmap);
  write.bits_ = std::move(outputBits);
  write.format_ = saveFormat;
  write.flags_ = saveFlags;
  write.orientation_ = outputOrientation;
  write.target_ = target;
  write.metadata_ = std::move(metadata);
  return write;
}

}  // namespace tarsel
