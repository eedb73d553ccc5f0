/*
 * Converts between the cache maps and the bytes of their files. The parsers walk the bytes with
 * CacheFileReader, which never reads past the end, and ReadCacheRecord unscrambles each record
 * with the record key. The serializers write the same layout and scramble with the same keys.
 */
#include "online/cloud_cache_files.h"

#include <algorithm>

#include "online/keystream_scrambler.h"
#include "platform/byte_order.h"

namespace tarsel {

namespace {

constexpr std::string_view kRecordMagic = "EtSM";
constexpr std::size_t kNameFieldBytes = 256;

// Reads a file front to back, with what is left always known.
class CacheFileReader {
 public:
  explicit CacheFileReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - position_; }
  // The next `count` bytes; fewer when fewer remain.
  std::string_view Take(std::size_t count) {
    // substr clamps the count to what remains, so a short tail comes back whole and the position
    // never passes the end.
    const std::string_view taken = bytes_.substr(position_, count);
    position_ += taken.size();
    return taken;
  }
  std::uint32_t TakeU32() {
    const std::string_view word = Take(4);
    // A word cut short reads as 0.
    return word.size() == 4 ? ReadLittleEndian32(reinterpret_cast<const std::uint8_t*>(word.data())) : 0;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The record after a key or name; no data when it is missing or bad.
CacheBlob ReadCacheRecord(CacheFileReader& reader) {
  // More than four bytes must remain both before and after the magic, so the length field and at
  // least one data byte are present. Otherwise the empty result makes the parsers stop.
  if (reader.Remaining() <= 4 || reader.Take(4) != kRecordMagic || reader.Remaining() <= 4) return {};
  const auto length = static_cast<std::int32_t>(reader.TakeU32());
  // A stored length of 0x80000000 or more turns negative and is refused, and so is a length
  // greater than the bytes left.
  if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining()) return {};
  CacheBlob blob{std::string(reader.Take(static_cast<std::size_t>(length)))};
  ApplyKeystreamToText(blob.data, kCacheRecordKey);
  return blob;
}

// The name of a name field; empty when the field is cut short.
std::string ReadCacheNameField(CacheFileReader& reader) {
  std::string field(reader.Take(kNameFieldBytes));
  if (field.size() < kNameFieldBytes) return {};
  ApplyKeystreamToText(field, kCacheNameKey);
  // After unscrambling, the name ends at the first NUL. A field with no NUL keeps all 256 bytes.
  field.resize(std::min(field.find('\0'), field.size()));
  return field;
}

// The entry count, read only when more than its four bytes exist.
std::uint32_t ReadEntryCount(CacheFileReader& reader) { return reader.Remaining() > 4 ? reader.TakeU32() : 0; }

void AppendU32(std::string& bytes, std::uint32_t value) {
  // The least significant byte comes first, so 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void AppendRecord(std::string& bytes, const CacheBlob& blob) {
  bytes += kRecordMagic;
  AppendU32(bytes, static_cast<std::uint32_t>(blob.data.size()));
  // Scrambling a copy leaves the saved map's data unchanged.
  std::string data = blob.data;
  ApplyKeystreamToText(data, kCacheRecordKey);
  bytes += data;
}

}  // namespace

void ParseIdCacheFile(std::string_view bytes, IdBlobMap& map) {
  CacheFileReader reader(bytes);
  for (std::uint32_t count = ReadEntryCount(reader), i = 0; i < count; ++i) {
    // At least five bytes are needed: four for the key and one more for a record.
    if (reader.Remaining() < 5) return;
    const auto key = static_cast<std::int32_t>(reader.TakeU32());
    CacheBlob blob = ReadCacheRecord(reader);
    if (blob.data.empty()) return;
    map[key] = std::move(blob);
  }
}

void ParseNamedCacheFile(std::string_view bytes, NamedBlobMap& map) {
  CacheFileReader reader(bytes);
  for (std::uint32_t count = ReadEntryCount(reader), i = 0; i < count; ++i) {
    const std::string name = ReadCacheNameField(reader);
    if (name.empty()) return;
    CacheBlob blob = ReadCacheRecord(reader);
    if (blob.data.empty()) return;
    map[name] = std::move(blob);
  }
}

std::string SerializeIdCacheFile(const IdBlobMap& map) {
  std::string bytes;
  AppendU32(bytes, static_cast<std::uint32_t>(map.size()));
  for (const auto& [key, blob] : map) {
    // A negative key is stored as its two's-complement word, so -1 becomes 0xFFFFFFFF, and the
    // parser's cast back gives -1.
    AppendU32(bytes, static_cast<std::uint32_t>(key));
    AppendRecord(bytes, blob);
  }
  return bytes;
}

std::string SerializeNamedCacheFile(const NamedBlobMap& map) {
  std::string bytes;
  AppendU32(bytes, static_cast<std::uint32_t>(map.size()));
  for (const auto& [name, blob] : map) {
    // A name of at most 255 bytes in a 256-byte field leaves at least one NUL, and the reader uses
    // it to find where the name ends.
    std::string field = name.substr(0, kMaxCacheNameBytes);
    field.resize(kNameFieldBytes, '\0');
    ApplyKeystreamToText(field, kCacheNameKey);
    bytes += field;
    AppendRecord(bytes, blob);
  }
  return bytes;
}

}  // namespace tarsel
