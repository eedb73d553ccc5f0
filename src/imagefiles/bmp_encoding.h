// BMP files of pictures with alpha. The image library's writer stores a
// 32-bit picture with the plain header, whose fourth byte of a pixel most
// readers take for padding: the alpha would be lost to them. Written here
// with the header that says what each byte is (version 5, with bit masks
// for red, green, blue and alpha, in sRGB), as the photo's own was.
#pragma once

#include <FreeImage.h>

#include <string>

#include "imagefiles/encoded_file_memory.h"

namespace tarsel {

// Whether `bitmap` is a 32-bit B, G, R, A picture that EncodeBmpWithAlpha writes.
bool EncodesBmpWithAlpha(FIBITMAP* bitmap);

// Encodes `bitmap` into `memory` (replacing what it held), bottom row
// first, with the bitmap's resolution. False, with `failure`, when it is not
// such a picture or memory runs out.
bool EncodeBmpWithAlpha(FIBITMAP* bitmap, EncodedFileMemory& memory, std::string& failure);

}  // namespace tarsel
