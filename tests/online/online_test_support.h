// What the online services' tests share: a client's identity and the
// endpoint cache file in a cache folder of the test's own.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "online/cloud_client.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel::test {

inline constexpr char kTestDeviceId[] = "ABCD-EFGH-JKMNP";

// A cache folder of its own (XDG_CACHE_HOME), so that the endpoint cache
// file starts absent.
class PrivateTempFolder {
 public:
  PrivateTempFolder();
  std::filesystem::path CachePath() const { return folder_ / "tarsel" / "endpoints_cache.txt"; }
  // The cache file's content unscrambled; "<absent>" when there is none.
  std::string CacheText() const;
  // Writes `text` scrambled as the cache file, modified `age` ago (or at
  // `modified` exactly).
  void WriteCache(const std::string& text, std::chrono::system_clock::duration age) const;
  void WriteCacheAt(const std::string& text, std::chrono::system_clock::time_point modified) const;
  ScopedEnvironment& environment() { return environment_; }

 private:
  ScratchFolder folder_{"temp"};
  ScopedEnvironment environment_;
};

// The tool's client with a fixed device id.
std::unique_ptr<CloudClient> MakeTestClient(const std::string& productName = "Lumevo Tarsel");

}  // namespace tarsel::test
