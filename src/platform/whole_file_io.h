// Reading and writing whole buffers through a file descriptor, resuming after
// interrupted and partial system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace tarsel::platform {

// Writes every byte of `bytes` to `fd`.
std::error_code WriteAllToFile(int fd, std::string_view bytes);

// Reads `fd` to its end into `bytes`; on error `bytes` holds what was read.
// More than `maxBytes` bytes fail with std::errc::file_too_large.
std::error_code ReadWholeFile(int fd, std::string& bytes, std::size_t maxBytes = SIZE_MAX);

}  // namespace tarsel::platform
