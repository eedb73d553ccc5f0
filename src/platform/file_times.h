// A file's times from its status as clock time points.
#pragma once

#include <sys/stat.h>

#include <chrono>

namespace tarsel::platform {

inline std::chrono::system_clock::time_point ModificationTime(const struct stat& status) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

}  // namespace tarsel::platform
