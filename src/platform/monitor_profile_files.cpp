/*
 * Turns profile bytes into a file path. Bytes equal to the last call's return the cached path. New
 * bytes delete the old file, are checked with LittleCMS and are written to a freshly numbered file
 * in a per-process folder, which is made the first time it is needed. Unusable bytes are still
 * remembered, so their warning prints once per run of equal bytes.
 */
#include "platform/monitor_profile_files.h"

#include <fcntl.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cache_folder.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

bool IsUsableMonitorProfile(std::span<const std::uint8_t> bytes) {
  // The size cap fits the 32-bit length that cmsOpenProfileFromMem takes.
  if (bytes.empty() || bytes.size() > UINT32_MAX) return false;
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (profile == nullptr) return false;
  const bool rgb = cmsGetColorSpace(profile) == cmsSigRgbData;
  cmsCloseProfile(profile);
  return rgb;
}

void MonitorProfileFiles::ForgetCurrent() {
  if (!currentPath_.empty()) unlink(currentPath_.c_str());
  currentPath_.clear();
  currentBytes_ = {};  // its memory too: a profile may take megabytes
}

fs::path MonitorProfileFiles::PathFor(std::span<const std::uint8_t> bytes) {
  // At the start, empty bytes match the empty cache and return the empty path.
  if (std::ranges::equal(currentBytes_, bytes)) return currentPath_;
  ForgetCurrent();
  if (bytes.empty()) return {};
  if (!IsUsableMonitorProfile(bytes)) {
    std::fprintf(stderr, "The monitor's colour profile (%zu bytes) is not a usable RGB profile; using sRGB.\n",
                 bytes.size());
    // Remembered so that the same bytes next time match above and return empty without a second
    // warning.
    currentBytes_.assign(bytes.begin(), bytes.end());
    return {};
  }
  if (folder_.path().empty()) {
    const fs::path cache = GetCacheFolder();
    if (cache.empty()) return {};  // said there
    if (const std::error_code error = folder_.Make(cache, "monitor-")) {
      std::fprintf(stderr, "Cannot make a folder for the monitor profile in %s: %s\n", cache.c_str(),
                   error.message().c_str());
      return {};
    }
  }

  // The counter gives each file a new name (monitor-1.icc, then monitor-2.icc), so a path never
  // stands for two different profiles.
  const fs::path path = folder_.path() / ("monitor-" + std::to_string(++filesWritten_) + ".icc");
  std::error_code error;
  // O_EXCL and O_NOFOLLOW refuse any file or link already at the name; mode 0600 keeps it private
  // to the user.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = {errno, std::generic_category()};
  } else {
    error = WriteAllToFile(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    // A close error is reported only when the write itself succeeded.
    if (close(fd) != 0 && !error) error = {errno, std::generic_category()};
  }
  if (error) {
    std::fprintf(stderr, "Cannot write the monitor profile %s: %s\n", path.c_str(), error.message().c_str());
    // The partial file goes, and the cache stays empty, so the same bytes are written again on the
    // next call.
    unlink(path.c_str());
    return {};
  }
  currentBytes_.assign(bytes.begin(), bytes.end());
  currentPath_ = path;
  return path;
}

}  // namespace tarsel::platform
