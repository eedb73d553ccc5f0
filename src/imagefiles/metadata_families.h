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

// Starts the metadata library once per process (its XMP part behind one
// lock, its messages kept away from standard error).
void StartMetadataLibrary();

}  // namespace tarsel
