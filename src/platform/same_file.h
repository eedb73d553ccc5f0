// Whether two paths name one file, so that a write to one of them can be
// refused when it would replace the other.
#pragma once

#include <filesystem>

namespace tarsel::platform {

// True when `a` and `b` are the same file under any names: the same path,
// or the same file by a symbolic or hard link or a "./" on the way. `b` need
// not exist. An empty `a` is no file.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tarsel::platform
