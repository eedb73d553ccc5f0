/*
 * Gives each online test its own cache folder through XDG_CACHE_HOME and reads and writes the
 * endpoint cache file there in the form the program stores it. Both directions go through the same
 * XorWithKey call with kEndpointCacheKey, so CacheText reading back what WriteCacheAt wrote relies
 * on that call undoing itself. WriteCacheAt also sets the file's times, so a test can make the
 * cache any age.
 */
#include "online_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "online/endpoint_cache_file.h"

namespace tarsel::test {
namespace fs = std::filesystem;

PrivateTempFolder::PrivateTempFolder() { environment_.Set("XDG_CACHE_HOME", folder_.path().string()); }

std::string PrivateTempFolder::CacheText() const {
  if (!fs::exists(CachePath())) return "<absent>";
  return XorWithKey(ReadFile(CachePath()), kEndpointCacheKey);
}

void PrivateTempFolder::WriteCache(const std::string& text, std::chrono::system_clock::duration age) const {
  WriteCacheAt(text, std::chrono::system_clock::now() - age);
}

void PrivateTempFolder::WriteCacheAt(const std::string& text, std::chrono::system_clock::time_point modified) const {
  fs::create_directories(CachePath().parent_path());
  WriteFile(CachePath(), XorWithKey(text, kEndpointCacheKey));
  // As the program writes it: only a file no one else may touch is trusted.
  fs::permissions(CachePath(), fs::perms::owner_read | fs::perms::owner_write);
  const auto sinceEpoch = modified.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  // Splits the time point into whole seconds and the nanosecond rest, as timespec wants; for
  // example 1.25 s after the epoch becomes {1, 250000000}, used for both the access and the
  // modification time.
  const timespec time{seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count()};
  const timespec times[2] = {time, time};
  utimensat(AT_FDCWD, CachePath().c_str(), times, 0);
}

std::unique_ptr<CloudClient> MakeTestClient(const std::string& productName) {
  return std::make_unique<CloudClient>(L"Lumevo Tarsel", productName, "PKVX-", kTestDeviceId);
}

}  // namespace tarsel::test
