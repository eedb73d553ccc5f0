/*
 * Keeps the three cache maps in files under the user's data folder. Load reads and parses each
 * file into its map and decodes the LUT blobs, and the destructor writes the maps back. Both
 * reading and writing call EnsureFolder first, which sets `folder` before CacheFilePath uses it.
 */
#include "online/cloud_cache.h"

#include <cstdio>
#include <exception>

#include "platform/folders.h"
#include "platform/path_exists.h"
#include "platform/private_file.h"

namespace tarsel {

CloudCache::~CloudCache() {
  // A cache that was never loaded is not saved, so its empty maps cannot replace the files on
  // disk. An empty map is skipped too, which leaves its file as it was.
  if (!loaded) return;
  lutEntries.clear();
  // EnsureFolder can throw std::filesystem::filesystem_error, and catching it here keeps the
  // exception inside the destructor.
  try {
    if (!lutBlobs.empty()) SaveIdMap(lutBlobs, "lt");
    if (!packBlobs.empty()) SaveIdMap(packBlobs, "ps");
    if (!iconBlobs.empty()) SaveNamedMap(iconBlobs, "ic");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Cloud cache not saved: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "Cloud cache not saved\n");
  }
}

bool CloudCache::EnsureFolder() {
  folder = platform::GetDataFolder() / "Cubrio" / "TintVault";
  if (!platform::PathExists(folder)) std::filesystem::create_directories(folder);
  return platform::PathExists(folder);
}

std::filesystem::path CloudCache::CacheFilePath(const std::string& shortName) const {
  return folder / ("cache" + shortName);
}

void CloudCache::Load() {
  LoadIdMap(lutBlobs, "lt");
  // Each LUT blob is decoded under its own key, so after Load lutEntries and lutBlobs have the
  // same keys.
  for (const auto& [key, blob] : lutBlobs) lutEntries[key] = DecodeLutBlob(blob.data);
  LoadIdMap(packBlobs, "ps");
  LoadNamedMap(iconBlobs, "ic");
  // This is set only after all three files were read. If EnsureFolder throws, `loaded` stays false
  // and the destructor saves nothing.
  loaded = true;
}

std::string CloudCache::ReadCacheFile(const std::string& shortName) {
  std::string bytes;
  if (EnsureFolder()) platform::ReadPrivateFile(CacheFilePath(shortName), kMaxCloudCacheFileBytes, bytes);
  return bytes;
}

void CloudCache::LoadIdMap(IdBlobMap& map, const std::string& shortName) {
  ParseIdCacheFile(ReadCacheFile(shortName), map);
}

void CloudCache::LoadNamedMap(NamedBlobMap& map, const std::string& shortName) {
  ParseNamedCacheFile(ReadCacheFile(shortName), map);
}

void CloudCache::SaveCacheFile(const std::string& shortName, const std::string& bytes) {
  if (!EnsureFolder()) return;
  const std::filesystem::path path = CacheFilePath(shortName);
  if (const std::error_code error = platform::WritePrivateFile(path, bytes))
    std::fprintf(stderr, "Unable to write cache file %s: %s\n", path.c_str(), error.message().c_str());
}

void CloudCache::SaveIdMap(const IdBlobMap& map, const std::string& shortName) {
  SaveCacheFile(shortName, SerializeIdCacheFile(map));
}

void CloudCache::SaveNamedMap(const NamedBlobMap& map, const std::string& shortName) {
  SaveCacheFile(shortName, SerializeNamedCacheFile(map));
}

}  // namespace tarsel
