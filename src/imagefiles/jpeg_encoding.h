// JPEG files written in horizontal strips on several threads at once. Each
// strip of whole MCU rows is compressed on its own, as one restart interval:
// the entropy coder starts every interval afresh anyway, so the strips'
// coded data, joined by restart markers, is the scan a single compressor
// writes with that restart interval, and every block is coded exactly as
// without one (the decoded pixels are the same). The file holds what the
// image library's own JPEG writer puts into one: its JFIF header with the
// bitmap's resolution, the attached thumbnail as a JFXX extension and the
// ICC profile.
#pragma once

#include <FreeImage.h>

#include <string>

#include "imagefiles/encoded_file_memory.h"

namespace tarsel {

// Whether EncodeJpegInStrips writes `bitmap` with the writer's `flags`: a
// 24-bit picture, at a quality of the flags (JPEG_QUALITYSUPERB and the
// others, or a number below 128) and the chroma sampling they name (4:2:0
// when none), without the flags for progressive scans, optimised tables or
// a bare baseline file.
bool EncodesInStrips(FIBITMAP* bitmap, int flags);

// Encodes `bitmap` into `memory` (replacing what it held) on up to
// `threads` threads. False, with `failure`, when libjpeg refuses it or memory
// runs out.
bool EncodeJpegInStrips(FIBITMAP* bitmap, int flags, int threads, EncodedFileMemory& memory, std::string& failure);

}  // namespace tarsel
