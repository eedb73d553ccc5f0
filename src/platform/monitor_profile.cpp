/*
 * Holds the one published profile path behind a mutex; each reader gets its own copy.
 */
#include "platform/monitor_profile.h"

#include <mutex>

namespace tarsel::platform {
namespace {

std::mutex profileLock;
std::filesystem::path& PublishedProfile() {
  static std::filesystem::path path;
  return path;
}

}  // namespace

// `window` is ignored: every window gets the last path that was published.
std::filesystem::path GetMonitorIccProfilePath(const void* /*window*/) {
  std::lock_guard<std::mutex> guard(profileLock);
  return PublishedProfile();
}

void PublishMonitorIccProfilePath(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> guard(profileLock);
  PublishedProfile() = path;
}

}  // namespace tarsel::platform
