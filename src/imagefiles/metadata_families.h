// What PhotoMetadata holds, in the metadata library's own types: for the
// files of this folder that read and write it, never for a header that
// other folders include.
#pragma once

#include <exiv2/exiv2.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "imagefiles/photo_metadata.h"
#include "imagefiles/photoshop_resources.h"
#include "imagefiles/png_metadata_chunks.h"

namespace tarsel {

struct PhotoMetadata::Families {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;  // with a JPEG's extended XMP merged in
  std::string comment;  // a JPEG's comment segment, a PNG's "Description"
  // Photoshop's resources besides those that describe the source file.
  std::vector<PhotoshopResource> photoshop;
  // A PNG's text chunks that the library does not read (Author, Copyright,
  // Creation Time...), as the file holds them.
  std::vector<PngMetadataChunk> pngText;
};

// Groups of the first directory's tags that told the source file's own
// thumbnail and further pictures: they do not show the result.
bool IsSourcePictureGroup(std::string_view group);

// Collects, while it lives, the EXIF entries that the library leaves out of
// a file it writes on this thread (too large for a JPEG's segment), which it
// would only mention on its log. Collectors nest; the innermost collects.
class UnencodedExifEntries {
 public:
  UnencodedExifEntries();
  ~UnencodedExifEntries();
  UnencodedExifEntries(const UnencodedExifEntries&) = delete;
  UnencodedExifEntries& operator=(const UnencodedExifEntries&) = delete;

  // Their keys ("Exif.Photo.UserComment"), in the order left out.
  const std::vector<std::string>& Keys() const { return keys_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::string>* outer_;
};

// Starts the metadata library once per process (its XMP part behind one
// lock, its messages kept away from standard error).
void StartMetadataLibrary();

}  // namespace tarsel
