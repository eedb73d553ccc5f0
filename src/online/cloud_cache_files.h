// The three files of the cloud cache, as bytes. The LUT file ("cachelt") and
// the pack file ("cacheps") hold int-keyed records, the icon file ("cacheic")
// name-keyed ones:
//   count (u32) then per entry: key (i32) or a 256-byte name field scrambled
//   with the name key, "EtSM", length (i32), data scrambled with the record
//   key; all integers little-endian.
// Reading stops at the first entry that does not fit or whose magic is wrong;
// the entries before it stay.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarsel {

// One cached item of the cloud service (its data unscrambled).
struct CacheBlob {
  std::string data;
};

// Ordered maps, so that a saved file lists its keys in sorted order.
using IdBlobMap = std::map<std::int32_t, CacheBlob>;
using NamedBlobMap = std::map<std::string, CacheBlob>;

// Names longer than this are saved shortened.
inline constexpr std::size_t kMaxCacheNameBytes = 255;

// Adds the entries of an int-keyed file to `map` (a key read again replaces
// the earlier entry).
void ParseIdCacheFile(std::string_view bytes, IdBlobMap& map);
// Adds the entries of the name-keyed file to `map`.
void ParseNamedCacheFile(std::string_view bytes, NamedBlobMap& map);

std::string SerializeIdCacheFile(const IdBlobMap& map);
std::string SerializeNamedCacheFile(const NamedBlobMap& map);

}  // namespace tarsel
