// TIFF photos through libtiff. The first directory is read and checked
// before any pixel: samples per pixel against the photometric kind and the
// extra samples, bits and kind of the samples, the planar configuration, the
// size of strips and tiles, and whether each strip or tile lies in the file.
// Grey, RGB and palette pictures of 1 to 16 bits and of 32-bit floats, and
// CMYK ones of 8 and 16 bits, are read strip by strip or tile by tile (CMYK
// turned into 16-bit RGB on the way, see CmykConversion); other colour kinds
// (YCbCr, Lab) go through libtiff's own conversion to 8-bit RGBA. Colours
// stored multiplied by alpha are divided by it again. Anything else is
// refused with the reason.
#pragma once

#include <optional>
#include <string>

#include "imagefiles/photo_decoding.h"
#include "platform/read_only_file.h"

namespace tarsel {

std::optional<PhotoHeader> ReadTiffHeader(platform::ReadOnlyFile& file, std::string& reason);
DecodedPhoto DecodeTiff(platform::ReadOnlyFile& file);

}  // namespace tarsel
