#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tarsel {

// The whole content of a regular file; empty when it cannot be opened or
// read, or is not a regular file.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace tarsel
