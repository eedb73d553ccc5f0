// PNG photos through libpng: the chunks before the picture (text and EXIF
// chunks skipped unread: the metadata library reads them), then the rows,
// every pass of an interlaced file, into the bitmap. A file whose data ends
// or breaks off keeps the rows read before.
#pragma once

#include <optional>
#include <string>

#include "imagefiles/photo_decoding.h"
#include "platform/read_only_file.h"

namespace tarsel {

std::optional<PhotoHeader> ReadPngHeader(platform::ReadOnlyFile& file, std::string& reason);
DecodedPhoto DecodePng(platform::ReadOnlyFile& file);

}  // namespace tarsel
