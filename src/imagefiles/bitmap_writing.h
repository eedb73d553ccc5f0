// Writing a prepared bitmap to its file.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include <FreeImage.h>

#include "imagefiles/photo_metadata.h"

namespace tarsel {

// Writes `bitmap` as `format` with the writer's `flags` to `target` by way
// of a temporary file in the same folder, so that the target (which may be
// the very photo that was opened) is replaced only by a complete file.
// False, with `reason`, when anything fails; the target is then as it was.
bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason);

// As above, with the photo's `metadata` written into the file (see
// MetadataEmbedding); the bitmap's pixels are stored in EXIF `orientation`.
// What of the metadata cannot be written, or has no place in the format, is
// left out and `warning` names the photo, the file and what was left out
// ("Metadata of … left out of …: its XMP: …"); the rest is written. A turned
// picture whose orientation cannot be written is not written at all: it
// would show turned.
// While `abandon` (when given) is raised the write stops, before the
// encoding, after it or before the finished file replaces the target, which
// then stays as it was.
bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     const PhotoMetadata& metadata, int orientation, std::string& warning, std::string& reason,
                     const std::atomic<bool>* abandon = nullptr);

}  // namespace tarsel
