// What a photo file says besides its pixels: its EXIF, IPTC, XMP and
// comment, Photoshop's resources and a PNG's text fields, read when the
// photo is opened and written into every saved copy whose format has a place
// for them (see metadata_embedding.h), and the orientation and colour
// profile that the loader needs from them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/photo_probe.h"
#include "platform/read_only_file.h"

namespace tarsel {

class PhotoMetadata {
 public:
  PhotoMetadata();
  ~PhotoMetadata();
  PhotoMetadata(PhotoMetadata&&) noexcept;
  PhotoMetadata& operator=(PhotoMetadata&&) noexcept;

  // Nothing that a copy could carry.
  bool Empty() const;
  // The EXIF orientation (1..8) of the picture as stored; 1 when the file has
  // none or a value outside the eight.
  int Orientation() const { return orientation_; }
  // The ICC profile as the file embeds it (PNG's iCCP chunk among others);
  // empty when there is none. Not checked.
  const std::vector<std::uint8_t>& IccProfile() const { return iccProfile_; }
  // The XMP packet as the file holds it (a JPEG's standard packet, without
  // its extension); empty when there is none. Not checked: the library may
  // have failed to read it.
  const std::string& XmpPacket() const { return xmpPacket_; }
  // The photo as messages name it.
  const std::string& Source() const { return source_; }

  struct Families;  // the library's collections and the fields beside them

 private:
  friend PhotoMetadata ReadPhotoMetadata(const platform::ReadOnlyFile& file, PhotoKind kind,
                                         const std::string& shownPath, std::string& problems);
  friend class MetadataEmbedding;
  std::unique_ptr<Families> families_;
  std::vector<std::uint8_t> iccProfile_;
  std::string xmpPacket_;
  std::string source_;
  int orientation_ = 1;
};

// The metadata of `file`, a photo of `kind` that messages name `shownPath`.
// A file that has none, or that the library cannot read, gives an empty
// record: a photo loads without it. A BMP holds none. What was found damaged
// (a directory that was not read, metadata that could not be decoded, a PNG
// text chunk whose checksum does not match) is told in `problems`, "; "
// between; empty when nothing. Faults of a camera's maker note or of the
// file's own thumbnail are not told: saved copies do not carry those as the
// library read them.
PhotoMetadata ReadPhotoMetadata(const platform::ReadOnlyFile& file, PhotoKind kind, const std::string& shownPath,
                                std::string& problems);
// The same for the file at `path`, of the kind its content announces.
PhotoMetadata ReadPhotoMetadata(const std::filesystem::path& path, std::string& problems);

// Forgets the XMP namespaces that photos taught the metadata library, which
// keeps each one it meets for good: called when the last user of the image
// libraries stops them, so that nothing the library made outlives them.
void ForgetLearntXmpNamespaces();

}  // namespace tarsel
