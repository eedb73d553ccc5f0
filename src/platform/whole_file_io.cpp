/*
 * Loops write and read until every byte is written or end of file is reached, retrying calls a
 * signal interrupted (EINTR) and returning errno as a std::error_code.
 */
#include "platform/whole_file_io.h"

#include <unistd.h>

#include <cerrno>

namespace tarsel::platform {

std::error_code WriteAllToFile(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return {errno, std::generic_category()};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ReadWholeFile(int fd, std::string& bytes, std::size_t maxBytes) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {errno, std::generic_category()};
    if (got == 0) return {};
    // Tested as got > maxBytes - size so the sum cannot overflow: maxBytes 100 with 90 held and 20
    // read gives file_too_large, keeping the 90.
    if (bytes.size() > maxBytes || static_cast<std::size_t>(got) > maxBytes - bytes.size())
      return std::make_error_code(std::errc::file_too_large);
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace tarsel::platform
