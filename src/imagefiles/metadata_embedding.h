// A photo's metadata written into a just-encoded copy, each part where the
// copy's format has a place for it; what has none, or cannot be written, is
// left out and said.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagefiles/photo_metadata.h"

namespace tarsel {

// The picture that a saved file holds: its size and the EXIF orientation
// that its pixels are stored in.
struct SavedPicture {
  int width = 0;
  int height = 0;
  int orientation = 1;
};

class MetadataEmbedding {
 public:
  MetadataEmbedding();
  ~MetadataEmbedding();
  MetadataEmbedding(const MetadataEmbedding&) = delete;
  MetadataEmbedding& operator=(const MetadataEmbedding&) = delete;

  // Writes `metadata` into `encoded` (a whole JPEG, TIFF or PNG file, kept by
  // the caller while this lives): the EXIF without what described the source
  // file's own storage (pixel layout, strips, profile tag, thumbnail, other
  // pictures) or a raw file (a DNG's colour matrices and version), the IPTC,
  // the XMP (a JPEG's in a standard and an extended part when it does not fit
  // one segment), the comment, Photoshop's resources and a PNG's text fields;
  // a field that the copy's format keeps elsewhere goes there (a PNG's Author
  // into the XMP's creator, Photoshop's copyright flag into a PNG's XMP).
  // What the encoder wrote itself (layout, profile, thumbnail) stays. The
  // orientation tags (EXIF and XMP, the thumbnail's too) and the pixel
  // dimensions are set to what `picture` holds.
  // A part that cannot be written does not keep the others out: it is left
  // out, as is what the format has no place for, and LeftOut says so.
  // kFailed, with `reason`, only when the picture's orientation cannot be
  // written (the copy would be shown turned).
  enum class Outcome { kWritten, kNothingToWrite, kFailed };
  Outcome Embed(const PhotoMetadata& metadata, const SavedPicture& picture, std::span<const std::uint8_t> encoded,
                std::string& reason);
  // What of the metadata the copy was written without, and why, "; "
  // between ("its XMP: ..."); empty when nothing.
  const std::string& LeftOut() const { return leftOut_; }
  // The file's bytes after Embed wrote them, in pieces to be written one
  // after the other: of a JPEG, the metadata library's header, then the
  // encoder's own bytes from the first scan on; of a PNG, its header chunk,
  // the text chunks, then the rest. Valid while this and the encoded bytes
  // live.
  std::vector<std::span<const std::uint8_t>> Pieces() const;

  struct Plan;
  struct File;

 private:
  std::unique_ptr<File> file_;
  std::string leftOut_;
};

}  // namespace tarsel
