/*
 * Turns the metadata of a BigTIFF into a classic TIFF. A Transcoder reads the first directory, and
 * through its pointer entries the EXIF, GPS and interoperability directories, into directories_,
 * narrowing BigTIFF's 8-byte counts, offsets and numbers to 4 bytes. Write then lays these
 * directories out again in a file of their own. Entries that cannot be carried are left out and
 * named in the problems string.
 */
#include "imagefiles/bigtiff_metadata.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarsel {
namespace {

// Tags of the entries that point at the EXIF, GPS and interoperability directories.
constexpr std::uint16_t kExifDirectory = 34665, kGpsDirectory = 34853, kInteroperabilityDirectory = 40965;
constexpr std::uint16_t kMakerNote = 0x927C;
// Limits that one file can set on this read: entries per directory, bytes of one value, and bytes
// of all carried values together.
constexpr std::uint64_t kMostEntries = 4096;
constexpr std::uint64_t kLargestValue = std::uint64_t{16} << 20;
constexpr std::uint64_t kLargestTotal = std::uint64_t{64} << 20;
constexpr std::size_t kMostDirectories = 4;
// TIFF's LONG, SLONG and IFD types, to which the 8-byte BigTIFF types are narrowed.
constexpr std::uint16_t kLong = 4, kSignedLong = 9, kDirectory = 13;

// Entries whose values are offsets of the picture's data in the original file.
bool PointsAtPicture(std::uint16_t tag) {
  switch (tag) {
    case 0x0111: case 0x0117:  // strips
    case 0x0120: case 0x0121:  // free space
    case 0x0144: case 0x0145:  // tiles
    case 0x014A:               // further pictures
    case 0x0201: case 0x0202:  // old-style JPEG
      return true;
    default:
      return false;
  }
}

// Bytes of one value of `type`; 0 for a type no TIFF defines.
std::uint64_t TypeSize(std::uint16_t type) {
  // Types 16 to 18 are BigTIFF's LONG8, SLONG8 and IFD8.
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::string value;    // in the file's byte order
  int directory = -1;   // for a pointer to a directory: its index
};
using Directory = std::vector<Entry>;

class Transcoder {
 public:
  Transcoder(const platform::ReadOnlyFile& file, bool littleEndian, std::string& problems)
      : file_(file), littleEndian_(littleEndian), problems_(problems) {}

  std::uint64_t Number(const std::uint8_t* bytes, int size) const {
    std::uint64_t value = 0;
    // Byte i of the value is byte i in a little-endian file and byte size-1-i in a big-endian one:
    // {0x2B, 0x00} reads as 43 little-endian and as 0x2B00 big-endian.
    for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes[littleEndian_ ? i : size - 1 - i]} << (8 * i);
    return value;
  }

  void Append(std::string& bytes, std::uint64_t value, int size) const {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (littleEndian_ ? i : size - 1 - i);
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
  }

  void Tell(const std::string& problem) {
    if (!problems_.empty()) problems_ += "; ";
    problems_ += problem;
  }

  // Reads the directory at `offset` into directories_ (and the directories
  // it points at that `pointers` allows); its index, or -1.
  int ReadDirectory(std::uint64_t offset, const std::vector<std::uint16_t>& pointers) {
    // The first, EXIF, GPS and interoperability directories: a pointer met
    // twice is not followed again.
    if (directories_.size() >= kMostDirectories) return -1;
    // A BigTIFF directory opens with an 8-byte entry count, followed by 20-byte entries: a 2-byte
    // tag, a 2-byte type, an 8-byte count, and 8 bytes of value or offset.
    std::uint8_t head[8];
    if (!file_.ReadAt(static_cast<std::int64_t>(offset), head, sizeof head)) return -1;
    const std::uint64_t count = Number(head, 8);
    if (count > kMostEntries) {
      Tell("a directory of its BigTIFF declares " + std::to_string(count) + " entries and is not read");
      return -1;
    }
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * 20);
    if (!file_.ReadAt(static_cast<std::int64_t>(offset + 8), entries.data(), entries.size())) return -1;
    // The index is taken before any sub-directory is read, so a directory comes before those it
    // points at. Entries go in by index because the recursion grows directories_ and would move a
    // reference held across it.
    const int index = static_cast<int>(directories_.size());
    directories_.emplace_back();
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* raw = entries.data() + i * 20;
      Entry entry;
      entry.tag = static_cast<std::uint16_t>(Number(raw, 2));
      entry.type = static_cast<std::uint16_t>(Number(raw + 2, 2));
      if (PointsAtPicture(entry.tag)) continue;
      if (entry.tag == kMakerNote) {
        Tell("its maker note is not read from a BigTIFF");
        continue;
      }
      if (!ReadValue(raw, entry)) continue;
      if (std::find(pointers.begin(), pointers.end(), entry.tag) != pointers.end()) {
        // A pointer is followed only when it is one 4-byte value, which an IFD8 has become after
        // narrowing. From EXIF only the interoperability pointer is followed; from the other
        // sub-directories, none.
        if (entry.count != 1 || entry.value.size() != 4) continue;
        const std::uint64_t at = Number(reinterpret_cast<const std::uint8_t*>(entry.value.data()), 4);
        const std::vector<std::uint16_t> inner =
            entry.tag == kExifDirectory ? std::vector<std::uint16_t>{kInteroperabilityDirectory}
                                        : std::vector<std::uint16_t>{};
        entry.directory = ReadDirectory(at, inner);
        if (entry.directory < 0) continue;
        // Written out later as the new offset of the directory that was read.
        entry.type = kLong;
      }
      directories_[static_cast<std::size_t>(index)].push_back(std::move(entry));
    }
    Directory& read = directories_[static_cast<std::size_t>(index)];
    // Entries are sorted by tag, the order TIFF requires; the stable sort keeps repeats of a tag
    // in the file's order.
    std::stable_sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    return index;
  }

  // The entry's value from its raw 20 bytes, 8-byte numbers made 4-byte
  // ones; false (told) when it cannot be carried.
  bool ReadValue(const std::uint8_t* raw, Entry& entry) {
    const std::uint64_t size = TypeSize(entry.type);
    const std::uint64_t count = Number(raw + 4, 8);
    if (size == 0) return false;  // no value a reader could take
    // The division is compared first so that count * size cannot overflow; total_ caps the sum of
    // all values carried.
    if (count > kLargestValue / size || count * size + total_ > kLargestTotal) {
      Tell("its BigTIFF entry " + std::to_string(entry.tag) + " is larger than 16 MB and is not read");
      return false;
    }
    const std::uint64_t bytes = count * size;
    std::string value(static_cast<std::size_t>(bytes), '\0');
    // Values of up to 8 bytes lie in the entry itself; larger ones lie at the offset it holds.
    if (bytes <= 8) {
      std::copy(raw + 12, raw + 12 + bytes, value.begin());
    } else if (!file_.ReadAt(static_cast<std::int64_t>(Number(raw + 12, 8)), value.data(), value.size())) {
      Tell("its BigTIFF entry " + std::to_string(entry.tag) + " lies beyond the end of the file");
      return false;
    }
    if (entry.type >= 16) {  // LONG8, SLONG8, IFD8
      std::string narrowed;
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t number = Number(reinterpret_cast<const std::uint8_t*>(value.data()) + 8 * i, 8);
        // An SLONG8 fits when it sign-extends from 32 bits. -1 fits, while the same bytes read as
        // a LONG8, 0xFFFFFFFFFFFFFFFF, exceed 0xFFFFFFFF.
        const bool fits = entry.type == 17 ? static_cast<std::int64_t>(number) == static_cast<std::int32_t>(number)
                                           : number <= 0xFFFFFFFFu;
        if (!fits) {
          Tell("its BigTIFF entry " + std::to_string(entry.tag) + " holds numbers beyond 32 bits");
          return false;
        }
        Append(narrowed, number, 4);
      }
      value = std::move(narrowed);
      entry.type = entry.type == 16 ? kLong : entry.type == 17 ? kSignedLong : kDirectory;
    }
    entry.count = static_cast<std::uint32_t>(count);
    entry.value = std::move(value);
    total_ += 12 + entry.value.size();
    return true;
  }

  std::string Write() const {
    std::string tiff = littleEndian_ ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    Append(tiff, 8, 4);
    // Each directory, then the values that do not fit its entries.
    std::vector<std::uint64_t> offsets;
    // The first pass lays out the file. Each directory is a 2-byte count, 12 bytes per entry and a
    // 4-byte next offset, followed by its values longer than 4 bytes, each padded to an even
    // length. A directory at 8 with three entries, one of them a 5-byte value, takes 42 + 6 bytes,
    // so the next one starts at 56.
    std::uint64_t at = 8;
    for (const Directory& directory : directories_) {
      offsets.push_back(at);
      at += 2 + 12 * directory.size() + 4;
      for (const Entry& entry : directory) {
        if (entry.value.size() > 4) at += (entry.value.size() + 1) & ~std::size_t{1};
      }
    }
    for (std::size_t d = 0; d < directories_.size(); ++d) {
      const Directory& directory = directories_[d];
      std::uint64_t data = offsets[d] + 2 + 12 * directory.size() + 4;
      std::string values;
      Append(tiff, directory.size(), 2);
      for (const Entry& entry : directory) {
        Append(tiff, entry.tag, 2);
        Append(tiff, entry.type, 2);
        Append(tiff, entry.count, 4);
        if (entry.directory >= 0) {
          Append(tiff, offsets[static_cast<std::size_t>(entry.directory)], 4);
        } else if (entry.value.size() <= 4) {
          // A value of up to 4 bytes is written into the entry itself, left-aligned and padded
          // with zeros.
          tiff += entry.value;
          tiff.append(4 - entry.value.size(), '\0');
        } else {
          Append(tiff, data + values.size(), 4);
          values += entry.value;
          if (entry.value.size() % 2 != 0) values += '\0';
        }
      }
      // No next directory: the sub-directories are reached only through their pointer entries.
      Append(tiff, 0, 4);
      tiff += values;
    }
    return tiff;
  }

 private:
  const platform::ReadOnlyFile& file_;
  bool littleEndian_;
  std::string& problems_;
  std::vector<Directory> directories_;
  std::uint64_t total_ = 0;
};

}  // namespace

bool IsBigTiff(const platform::ReadOnlyFile& file) {
  std::uint8_t head[4];
  if (!file.ReadAt(0, head, sizeof head)) return false;
  // Version 43 in the file's byte order, after II (little-endian) or MM (big-endian).
  return (head[0] == 'I' && head[1] == 'I' && head[2] == 43 && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 43);
}

std::optional<std::string> ClassicTiffOfBigTiff(const platform::ReadOnlyFile& file, std::string& problems) {
  problems.clear();
  std::uint8_t head[16];
  // The BigTIFF header gives the byte order and version, the offset size at byte 4, and the first
  // directory's 8-byte offset at byte 8.
  if (!IsBigTiff(file) || !file.ReadAt(0, head, sizeof head)) return std::nullopt;
  Transcoder transcoder(file, head[0] == 'I', problems);
  if (transcoder.Number(head + 4, 2) != 8) return std::nullopt;  // offsets of 8 bytes, as every BigTIFF has
  // The first directory may point at the EXIF and GPS directories.
  if (transcoder.ReadDirectory(transcoder.Number(head + 8, 8), {kExifDirectory, kGpsDirectory}) < 0)
    return std::nullopt;
  return transcoder.Write();
}

}  // namespace tarsel
