#include "platform/monitor_profile_files.h"

#include <fcntl.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/folders.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

bool IsUsableMonitorProfile(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > UINT32_MAX) return false;
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (profile == nullptr) return false;
  const bool rgb = cmsGetColorSpace(profile) == cmsSigRgbData;
  cmsCloseProfile(profile);
  return rgb;
}

MonitorProfileFiles::~MonitorProfileFiles() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

bool MonitorProfileFiles::MakeFolder() {
  if (!folder_.empty()) return true;
  std::string pattern = GetTempFolder() + "tarsel-monitor-XXXXXX";
  // mkdtemp makes the folder private (mode 0700) under a name no one else can claim.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "Cannot make a folder for the monitor profile in %s: %s\n", GetTempFolder().c_str(),
                 std::strerror(errno));
    return false;
  }
  folder_ = pattern;
  return true;
}

fs::path MonitorProfileFiles::PathFor(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  for (const auto& [stored, path] : stored_) {
    if (std::ranges::equal(stored, bytes)) return path;
  }
  if (!IsUsableMonitorProfile(bytes)) {
    std::fprintf(stderr, "The monitor's colour profile (%zu bytes) is not a usable RGB profile; using sRGB.\n",
                 bytes.size());
    stored_.emplace_back(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), fs::path());
    return {};
  }
  if (!MakeFolder()) return {};

  const fs::path path = folder_ / ("monitor-" + std::to_string(stored_.size() + 1) + ".icc");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "Cannot write the monitor profile %s: %s\n", path.c_str(), std::strerror(errno));
    std::error_code ignored;
    fs::remove(path, ignored);
    return {};
  }
  stored_.emplace_back(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), path);
  return path;
}

}  // namespace tarsel::platform
