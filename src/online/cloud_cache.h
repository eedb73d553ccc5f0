// The local cache of the maker's cloud service: colour look-up tables, LUT
// packs and icons that the service delivered, kept as three scrambled files in
// the user's data folder under Cubrio/TintVault. Empty until Load; saved when
// destroyed, and only when it was loaded.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "online/cloud_cache_files.h"
#include "online/lut_entry.h"

namespace tarsel {

// A larger cache file is not read (and is replaced by the next save).
inline constexpr std::size_t kMaxCloudCacheFileBytes = 64 << 20;

class CloudCache {
 public:
  CloudCache() = default;
  // Saves the maps that are not empty when the cache was loaded; a failure
  // is one line on standard error and never leaves the destructor.
  ~CloudCache();
  CloudCache(const CloudCache&) = delete;
  CloudCache& operator=(const CloudCache&) = delete;

  // Sets `folder` and creates it when missing; true when it exists. Throws
  // std::filesystem::filesystem_error when its existence cannot be tested
  // ("exists") or it cannot be created.
  bool EnsureFolder();
  // `folder`/"cache" + `shortName` ("lt", "ps" or "ic").
  std::filesystem::path CacheFilePath(const std::string& shortName) const;
  // Loads the three files and decodes the LUTs. A missing, unreadable or
  // larger file, or one that is not the user's private file (a link, another
  // user's file, one that others may write), loads nothing, silently.
  void Load();
  void LoadIdMap(IdBlobMap& map, const std::string& shortName);
  void LoadNamedMap(NamedBlobMap& map, const std::string& shortName);
  // Replace the file as a whole (a crash keeps the old one) with a private
  // one (mode 0600); one line on standard error when that fails.
  void SaveIdMap(const IdBlobMap& map, const std::string& shortName);
  void SaveNamedMap(const NamedBlobMap& map, const std::string& shortName);

  std::filesystem::path folder;
  std::map<std::int32_t, LutEntry> lutEntries;
  IdBlobMap lutBlobs;     // "cachelt"
  IdBlobMap packBlobs;    // "cacheps"
  NamedBlobMap iconBlobs;  // "cacheic"
  bool loaded = false;

 private:
  // The file's bytes, or nothing when it cannot be read.
  std::string ReadCacheFile(const std::string& shortName);
  void SaveCacheFile(const std::string& shortName, const std::string& bytes);
};

}  // namespace tarsel
