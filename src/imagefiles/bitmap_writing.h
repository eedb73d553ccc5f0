// Writing a prepared bitmap to its file.
#pragma once

#include <filesystem>
#include <string>

#include <FreeImage.h>

namespace tarsel {

// Writes `bitmap` as `format` with the writer's `flags` to `target` by way
// of a temporary file in the same folder, so that the target (which may be
// the very photo that was opened) is replaced only by a complete file.
// False, with `reason`, when anything fails; the target is then as it was.
bool WriteBitmapFile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::filesystem::path& target,
                     std::string& reason);

}  // namespace tarsel
