// The steps that every photo load shares (full-size and scaled): format
// detection, the size check before decoding, decoding from the program's own
// file handle, and turning the decoded bitmap into a kind the float
// conversion reads.
#pragma once

#include <cstdint>
#include <filesystem>

#include <FreeImage.h>

#include "platform/read_only_file.h"

namespace tarsel {

// Photos above this many pixels are refused before any pixel memory is taken
// (about 250 megapixels: 3 GB as float RGB).
inline constexpr std::int64_t kMaxPhotoPixels = 250'000'000;

// FreeImage I/O callbacks over a ReadOnlyFile; the handle is the file.
FreeImageIO& ReadOnlyFileIo();

// The format by the file's signature, else by the path's extension;
// FIF_UNKNOWN when neither tells.
FREE_IMAGE_FORMAT DetectImageFormat(platform::ReadOnlyFile& file, const std::filesystem::path& path);

// FreeImage load flags: exact decoding for JPEG, none otherwise. The picture
// comes as stored; TurnUpright applies its orientation, the same way for
// every format.
int LoadFlagsFor(FREE_IMAGE_FORMAT format);

enum class HeaderCheck {
  kFits,      // the picture's size is known and within kMaxPhotoPixels
  kTooLarge,  // the header asks for more pixels than that
  kUnreadable // the header cannot be read: the file cannot be decoded
};
HeaderCheck CheckPictureSize(platform::ReadOnlyFile& file, FREE_IMAGE_FORMAT format, int flags);

// Decodes the whole file; none when FreeImage cannot.
FIBITMAP* DecodeBitmap(platform::ReadOnlyFile& file, FREE_IMAGE_FORMAT format, int flags);

// Makes `bitmap` a kind that ImportPixels reads: palette and 16-bit 5-6-5
// pictures become their real colours (with alpha when they have
// transparency), a grey palette stays one grey channel; the metadata comes
// along. False for pixel types that are not photos (signed, 32-bit integer,
// double and complex samples), and when the conversion fails. The bitmap is
// replaced only on success.
bool NormalizeBitmapKind(FIBITMAP*& bitmap);

// Turns a decoded bitmap stored in EXIF `orientation` upright; a turn
// replaces the bitmap. False when FreeImage cannot (no memory), with the
// bitmap as it was.
bool TurnUpright(FIBITMAP*& bitmap, int orientation);

}  // namespace tarsel
