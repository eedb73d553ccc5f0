// A prepared save's last step, the encoding and writing of the file, taken
// out of its ImageHandler: it can then go on on another thread while the
// handler loads the next photo (the command line's folder run).
#pragma once

#include <filesystem>
#include <string>

#include "imagefiles/library_handles.h"
#include "imagefiles/photo_metadata.h"
#include "pixels/pixel_memory.h"

namespace tarsel {

class OutputFileWrite {
 public:
  OutputFileWrite() = default;
  OutputFileWrite(OutputFileWrite&& other) noexcept = default;
  OutputFileWrite& operator=(OutputFileWrite&& other) noexcept;
  OutputFileWrite(const OutputFileWrite&) = delete;
  OutputFileWrite& operator=(const OutputFileWrite&) = delete;

  // Encodes the bitmap and writes it to the target with the photo's EXIF,
  // IPTC and XMP, as ImageHandler::WriteOutputFile does. False with `reason`
  // when nothing was written (also for a write without a bitmap); a file
  // written without its metadata adds that to `warning`.
  bool Run(std::string& warning, std::string& reason) const;

 private:
  friend class ImageHandler;
  // Declared first, freed last: the bitmap points to them.
  PixelBlock bits_;  // the bitmap's pixels when they are a pixel block of the program's
  BitmapPtr bitmap_;
  int format_ = kNoSaveFormat;  // a FREE_IMAGE_FORMAT
  int flags_ = 0;
  int orientation_ = 1;
  std::filesystem::path target_;
  PhotoMetadata metadata_;
};

}  // namespace tarsel
