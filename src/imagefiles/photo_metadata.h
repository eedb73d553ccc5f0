// What a photo file says besides its pixels: its EXIF, IPTC, XMP and
// comment, read with the metadata library when the photo is opened and
// written into every saved copy whose format can hold them, and the
// orientation and colour profile that the loader needs from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarsel {

class PhotoMetadata {
 public:
  PhotoMetadata();
  ~PhotoMetadata();
  PhotoMetadata(PhotoMetadata&&) noexcept;
  PhotoMetadata& operator=(PhotoMetadata&&) noexcept;

  // No EXIF, IPTC, XMP or comment.
  bool Empty() const;
  // The EXIF orientation (1..8) of the picture as stored; 1 when the file has
  // none or a value outside the eight.
  int Orientation() const { return orientation_; }
  // The ICC profile as the file embeds it (PNG's iCCP chunk among others);
  // empty when there is none. Not checked.
  const std::vector<std::uint8_t>& IccProfile() const { return iccProfile_; }
  // The XMP packet as the file holds it; empty when there is none. Not
  // checked: the library may have failed to read it.
  const std::string& XmpPacket() const { return xmpPacket_; }

  struct Families;  // the library's three collections

 private:
  friend PhotoMetadata ReadPhotoMetadata(const std::string& path, std::string& problems);
  friend class MetadataEmbedding;
  std::unique_ptr<Families> families_;
  std::vector<std::uint8_t> iccProfile_;
  std::string xmpPacket_;
  int orientation_ = 1;
};

// The metadata of the file at `path`. A file that has none, or that the
// library cannot read, gives an empty record: a photo loads without it.
// What the library found damaged (a directory it did not read, metadata it
// could not decode) is told in `problems`, "; " between; empty when nothing.
// Faults of a camera's maker note or of the file's own thumbnail are not
// told: saved copies do not carry those as the library read them.
PhotoMetadata ReadPhotoMetadata(const std::string& path, std::string& problems);

// Forgets the XMP namespaces that photos taught the metadata library, which
// keeps each one it meets for good: called when the last user of the image
// libraries stops them, so that nothing the library made outlives them.
void ForgetLearntXmpNamespaces();

// The picture that a saved file holds: its size and the EXIF orientation
// that its pixels are stored in.
struct SavedPicture {
  int width = 0;
  int height = 0;
  int orientation = 1;
};

// A just-encoded image file with a photo's metadata written in.
class MetadataEmbedding {
 public:
  MetadataEmbedding();
  ~MetadataEmbedding();
  MetadataEmbedding(const MetadataEmbedding&) = delete;
  MetadataEmbedding& operator=(const MetadataEmbedding&) = delete;

  // Writes `metadata` into `encoded` (a whole file, kept by the caller while
  // this lives): the EXIF without what described the source file's
  // own storage (pixel layout, strips, profile tag, thumbnail, other
  // pictures), the IPTC, the XMP and the comment, each where the format
  // holds it; what the encoder wrote itself (layout, profile, thumbnail)
  // stays. The orientation tags (EXIF and XMP, the thumbnail's too) and the
  // pixel dimensions are set to what `picture` holds. kFailed comes with
  // `reason`.
  enum class Outcome { kWritten, kNothingToWrite, kFailed };
  Outcome Embed(const PhotoMetadata& metadata, const SavedPicture& picture, std::span<const std::uint8_t> encoded,
                std::string& reason);
  // The file's bytes after Embed wrote them, in two pieces to be written one
  // after the other (the second empty when the file is in one): of a JPEG,
  // the metadata library's header, then the encoder's own bytes from the
  // first scan on. Valid while this and the encoded bytes live.
  std::array<std::span<const std::uint8_t>, 2> Pieces() const;

 private:
  // Embed with the library given `given`: the whole file, or a JPEG's
  // segments up to its first scan's marker.
  Outcome EmbedInto(const PhotoMetadata& metadata, const SavedPicture& picture, std::span<const std::uint8_t> given,
                    std::string& reason);
  // The metadata library's copy of what it was given, with the metadata.
  std::span<const std::uint8_t> Bytes() const;

  struct File;
  std::unique_ptr<File> file_;
};

}  // namespace tarsel
