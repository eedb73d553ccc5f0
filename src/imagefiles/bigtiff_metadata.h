// The metadata of a BigTIFF, which the metadata library does not read: the
// entries of its first directory and of its EXIF, GPS and interoperability
// directories, rewritten as a classic TIFF that holds no picture, which the
// library reads as it reads any TIFF.
#pragma once

#include <optional>
#include <string>

#include "platform/read_only_file.h"

namespace tarsel {

// Whether `file` is a BigTIFF (a TIFF of version 43, with 8-byte offsets).
bool IsBigTiff(const platform::ReadOnlyFile& file);

// The classic TIFF of the metadata of the BigTIFF `file`, in the file's own
// byte order. Not carried: the entries that point at the picture's data
// (strips, tiles, further pictures), which the classic file does not hold;
// the maker note, whose offsets point into the original file; and values
// that the classic form cannot hold (8-byte numbers beyond 32 bits).
// `problems` names what of the photo's metadata was not carried, or could not
// be read ("; " between). None when not even the first directory reads.
std::optional<std::string> ClassicTiffOfBigTiff(const platform::ReadOnlyFile& file, std::string& problems);

}  // namespace tarsel
