/*
 * Reads a whole file in one call into a vector sized by the file's reported size, turning open,
 * read and allocation failures into an empty result.
 */
#include "imagefiles/file_bytes.h"

#include <new>

#include "platform/read_only_file.h"

namespace tarsel {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return {};
  try {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    if (!file.ReadAt(0, bytes.data(), bytes.size())) return {};
    return bytes;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tarsel
