/*
 * Turns a photo's bytes into a damaged copy, driven only by a std::mt19937, so the same generator
 * state gives the same mutant and description. MutatePhoto applies one to three rounds. In each
 * round it tries the mutator for the photo's kind three times in five. A blind mutation from
 * MutateAnywhere runs when that mutator is not tried or returns false, e.g. because no structure
 * was found or a range lies off the end. The structure walkers (JpegSegments, PngChunks,
 * DirectoryEntries) re-read the bytes every round, so a later round sees what earlier rounds
 * broke. Get and Put check bounds: a read past the end gives 0 and a write past it does nothing.
 */
#include "fuzz/photo_mutator.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tarsel::test {
namespace {

using Random = std::mt19937;

// A uniform index in [0, n), e.g. Below(random, 4) gives 0 to 3. For n == 0 it returns 0 instead
// of building a distribution over [0, SIZE_MAX], so callers may pass the size of an empty file or
// list.
std::size_t Below(Random& random, std::size_t n) {
  return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// Boundary values for sizes, counts and offsets: small numbers, powers of two and their
// neighbours, and the 16- and 32-bit signed and unsigned limits.
constexpr std::uint32_t kInteresting[] = {0,      1,      2,       3,          4,          7,          8,
                                          15,     16,     17,      31,         32,         63,         64,
                                          127,    128,    255,     256,        257,        511,        1023,
                                          4095,   0x7FFF, 0x8000,  0xFFFE,     0xFFFF,     0x10000,    0x7FFFFFFF,
                                          0x80000000, 0xFFFFFFF0, 0xFFFFFFFE, 0xFFFFFFFF};

// One time in four any 32-bit value, otherwise one from kInteresting. Callers that write fewer
// bytes keep only the low ones, so 0x10000 written as 2 bytes becomes 0.
std::uint32_t Interesting(Random& random) {
  return Below(random, 4) == 0 ? static_cast<std::uint32_t>(random())
                               : kInteresting[Below(random, std::size(kInteresting))];
}

std::uint8_t Byte(const std::string& bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

// Reads `size` bytes at `at` in the given byte order; e.g. bytes 01 02 read as 2 bytes give 0x0102
// big-endian and 0x0201 little-endian. A field past the end reads as 0, which the walkers then
// take as a count or offset of 0.
std::uint32_t Get(const std::string& bytes, std::size_t at, int size, bool bigEndian) {
  std::uint32_t value = 0;
  if (at + size > bytes.size()) return 0;
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (bigEndian ? size - 1 - i : i);
    value |= std::uint32_t{Byte(bytes, at + i)} << shift;
  }
  return value;
}

// The inverse of Get. A field that does not fit wholly in the file is left untouched, never
// written in part.
void Put(std::string& bytes, std::size_t at, std::uint32_t value, int size, bool bigEndian) {
  if (at + size > bytes.size()) return;
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (bigEndian ? size - 1 - i : i);
    bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

// A span of the file. For JPEG segments `size` covers marker, length and payload; for PNG chunks
// it is only the data length.
struct Range {
  std::size_t at = 0, size = 0;
};

// ---------------------------------------------------------------- any file

void FlipBits(std::string& bytes, Random& random, std::string& description) {
  // One to eight single-bit flips at random positions. The emptiness check matters because an
  // earlier round may have cut the file to nothing.
  const std::size_t flips = 1 + Below(random, 8);
  for (std::size_t i = 0; i < flips && !bytes.empty(); ++i)
    bytes[Below(random, bytes.size())] ^= static_cast<char>(1 << Below(random, 8));
  description += " flip";
}

void SetBytes(std::string& bytes, Random& random, std::string& description) {
  if (bytes.empty()) return;
  // A 1-, 2- or 4-byte field (1 << 0..2) set to an interesting value in either byte order. A
  // position too close to the end makes Put write nothing, though the word is still added.
  const int size = 1 << Below(random, 3);
  Put(bytes, Below(random, bytes.size()), Interesting(random), size, Below(random, 2) == 0);
  description += " set";
}

void Truncate(std::string& bytes, Random& random, std::string& description) {
  // Keeps a prefix of 0 to size bytes, so the file may stay whole or vanish entirely.
  bytes.resize(Below(random, bytes.size() + 1));
  description += " cut";
}

void Splice(std::string& bytes, Random& random, std::string& description) {
  // `at` may equal the size: an erase there removes nothing and an insert appends.
  // std::string::erase clamps a count that runs past the end.
  const std::size_t at = Below(random, bytes.size() + 1);
  if (Below(random, 2) == 0) {
    bytes.erase(at, 1 + Below(random, 64));
    description += " erase";
  } else {
    std::string inserted(1 + Below(random, 64), '\0');
    for (char& c : inserted) c = static_cast<char>(random());
    bytes.insert(at, inserted);
    description += " insert";
  }
}

// The four blind mutations, equally likely. They need no structure, so they also work on bytes the
// structured mutators could not parse.
void MutateAnywhere(std::string& bytes, Random& random, std::string& description) {
  switch (Below(random, 4)) {
    case 0: FlipBits(bytes, random, description); break;
    case 1: SetBytes(bytes, random, description); break;
    case 2: Truncate(bytes, random, description); break;
    default: Splice(bytes, random, description); break;
  }
}

// One to four bit flips inside `range`, clipped to the file. E.g. range {90, 16} on 100 bytes
// flips only within bytes 90 to 99. A range starting at or past the end changes nothing.
void FlipWithin(std::string& bytes, const Range& range, Random& random) {
  if (range.size == 0 || range.at >= bytes.size()) return;
  const std::size_t size = std::min(range.size, bytes.size() - range.at);
  for (std::size_t i = 0, flips = 1 + Below(random, 4); i < flips; ++i)
    bytes[range.at + Below(random, size)] ^= static_cast<char>(1 << Below(random, 8));
}

// ---------------------------------------------------------------- TIFF directories

// The entries of the directory at `ifd` of a TIFF (or EXIF) that starts at `base`.
std::vector<std::size_t> DirectoryEntries(const std::string& bytes, std::size_t base, std::size_t ifd, bool bigEndian) {
  // Entries are 12 bytes each, after a 2-byte count at base + ifd. Only entries lying wholly
  // inside the file are listed, so a count of 0xFFFF in a 200-byte file yields at most a handful.
  std::vector<std::size_t> entries;
  if (base + ifd + 2 > bytes.size()) return entries;
  const std::uint32_t count = Get(bytes, base + ifd, 2, bigEndian);
  for (std::uint32_t i = 0; i < count && base + ifd + 2 + 12 * (i + 1) <= bytes.size(); ++i)
    entries.push_back(base + ifd + 2 + 12 * i);
  return entries;
}

constexpr std::uint32_t kTags[] = {256,   257,   258,   259,   262,   273,   274,   277,   278,   279,
                                   284,   317,   320,   322,   323,   324,   325,   338,   339,   530,
                                   700,   33723, 34665, 34675, 40961, 40962, 40963, 0x927C, 0x8825, 0xA005};

// Mutates the TIFF structure at `base`: its first directory's entry count,
// an entry's tag, type, count or value, a value an entry points at, or the
// directory's own offset. An EXIF directory's sub-directory (EXIF, GPS) is
// taken now and then.
bool MutateTiffAt(std::string& bytes, std::size_t base, Random& random, std::string& description) {
  // Needs the 8-byte header: the byte order, then the first-directory offset at base + 4. Like
  // every offset here, that offset is relative to base.
  if (base + 8 > bytes.size()) return false;
  // 'M' marks big-endian; any other byte, including a damaged one, is read as little-endian.
  const bool bigEndian = bytes[base] == 'M';
  std::size_t ifd = Get(bytes, base + 4, 4, bigEndian);
  // One time in twelve the first-directory offset itself is replaced, so the reader may be sent
  // anywhere.
  if (Below(random, 12) == 0) {
    Put(bytes, base + 4, Interesting(random), 4, bigEndian);
    description += " ifd-offset";
    return true;
  }
  std::vector<std::size_t> entries = DirectoryEntries(bytes, base, ifd, bigEndian);
  // Now and then into a sub-directory the first one points at.
  for (std::size_t entry : entries) {
    const std::uint32_t tag = Get(bytes, entry, 2, bigEndian);
    // Tags 34665, 34853 and 40965 hold the offsets of the EXIF, GPS and interoperability
    // directories. Each such entry in turn has a one-in-three chance to be followed. The first one
    // taken replaces the directory that is mutated.
    if ((tag == 34665 || tag == 34853 || tag == 40965) && Below(random, 3) == 0) {
      ifd = Get(bytes, entry + 8, 4, bigEndian);
      entries = DirectoryEntries(bytes, base, ifd, bigEndian);
      break;
    }
  }
  // With no entries, or one time in ten, the directory's 2-byte count is overwritten. Returning
  // false when the count lies outside the file hands the round to a blind mutation.
  if (entries.empty() || Below(random, 10) == 0) {
    if (base + ifd + 2 > bytes.size()) return false;
    Put(bytes, base + ifd, Interesting(random), 2, bigEndian);
    description += " ifd-count";
    return true;
  }
  const std::size_t entry = entries[Below(random, entries.size())];
  // Five equally likely targets within one 12-byte entry: tag at +0, type at +2, count at +4, and
  // the value or offset at +8.
  switch (Below(random, 5)) {
    case 0:
      Put(bytes, entry, kTags[Below(random, std::size(kTags))], 2, bigEndian);
      description += " tag";
      break;
    case 1:
      // Type codes 0 to 13.
      Put(bytes, entry + 2, static_cast<std::uint32_t>(Below(random, 14)), 2, bigEndian);
      description += " type";
      break;
    case 2:
      Put(bytes, entry + 4, Interesting(random), 4, bigEndian);
      description += " count";
      break;
    case 3:
      // Either the first 2 bytes of the value field, where a short value sits, or all 4 bytes.
      Put(bytes, entry + 8, Interesting(random), Below(random, 2) == 0 ? 2 : 4, bigEndian);
      description += " value";
      break;
    default: {
      // A value stored away from the entry: one of an array (strip offsets,
      // bits per sample) or a byte of a blob (a profile, a packet).
      const std::size_t at = base + Get(bytes, entry + 8, 4, bigEndian);
      // The value field is taken as an offset from base, and the count as up to 4 bytes per item,
      // capped at 4096. E.g. count 3 gives 12 bytes, and an even offset from 0 to 10 within them.
      // Put skips a field that runs past the end.
      const std::size_t size = std::min<std::size_t>(Get(bytes, entry + 4, 4, bigEndian) * 4, 4096);
      if (at >= bytes.size() || size == 0) return false;
      Put(bytes, at + (Below(random, size) & ~std::size_t{1}), Interesting(random), 2, bigEndian);
      description += " array";
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- JPEG

std::vector<Range> JpegSegments(const std::string& bytes) {
  // Segments start after the 2-byte start-of-image marker. The walk stops at the first byte that
  // is not 0xFF, at the end of the file, or after the start-of-scan segment (0xDA), whose coded
  // data carries no length.
  std::vector<Range> segments;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && Byte(bytes, at) == 0xFF) {
    const std::uint8_t marker = Byte(bytes, at + 1);
    // A repeated 0xFF is fill before a marker and is skipped one byte at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The length field counts itself but not the marker, so 2 is added; e.g. length 16 gives an
    // 18-byte segment.
    const std::size_t size = 2 + Get(bytes, at + 2, 2, true);
    segments.push_back({at, size});
    if (marker == 0xDA) break;
    at += size;
  }
  return segments;
}

bool MutateJpeg(std::string& bytes, Random& random, std::string& description) {
  const std::vector<Range> segments = JpegSegments(bytes);
  if (segments.empty()) return false;
  const Range& segment = segments[Below(random, segments.size())];
  switch (Below(random, 7)) {
    case 0:
      // Half the time an interesting length, otherwise one within 3 of the true length. For an
      // 18-byte segment, the true length 16 becomes 13 to 19.
      Put(bytes, segment.at + 2,
          Below(random, 2) == 0 ? Interesting(random) : static_cast<std::uint32_t>(segment.size - 2 + Below(random, 7) - 3),
          2, true);
      description += " segment-length";
      return true;
    case 1:
      bytes.erase(segment.at, segment.size);
      description += " segment-removed";
      return true;
    case 2:
      // The copy goes right before the original, so two identical segments follow each other.
      bytes.insert(segment.at, bytes.substr(segment.at, segment.size));
      description += " segment-doubled";
      return true;
    case 3:
      for (const Range& frame : segments) {
        const std::uint8_t marker = Byte(bytes, frame.at + 1);
        // Start-of-frame markers are 0xC0 to 0xCF, except 0xC4, 0xC8 and 0xCC. Only the first such
        // segment is changed.
        if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC) continue;
        static constexpr std::size_t kFields[] = {5, 7, 9, 11, 14};  // height, width, components, sampling
        const std::size_t field = kFields[Below(random, std::size(kFields))];
        // Height at +5 and width at +7 are 2 bytes each. The component count at +9 and the
        // sampling bytes of the first two components, at +11 and +14, are single bytes.
        Put(bytes, frame.at + field, Interesting(random), field < 9 ? 2 : 1, true);
        description += " frame";
        return true;
      }
      return false;
    case 4:
      for (const Range& app : segments) {
        // An APP1 segment whose payload starts with "Exif" and two zero bytes. The TIFF structure
        // begins right after, at +10, and its result decides whether a blind mutation follows.
        if (Byte(bytes, app.at + 1) == 0xE1 && bytes.compare(app.at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
          description += " exif";
          return MutateTiffAt(bytes, app.at + 10, random, description);
        }
      }
      return false;
    case 5: {
      // The coded data after the scan header: bytes, or a marker put in.
      const Range& scan = segments.back();
      const std::size_t data = scan.at + scan.size;
      // Coded data starts where the scan header ends; with nothing after it there is nothing to
      // damage.
      if (data >= bytes.size()) return false;
      const std::size_t at = data + Below(random, bytes.size() - data);
      if (Below(random, 2) == 0) {
        // Half of the inserted markers are restart markers 0xD0 to 0xD7; the rest are 0xFF
        // followed by any byte.
        bytes.insert(at, std::string{'\xFF', static_cast<char>(Below(random, 2) == 0 ? 0xD0 + Below(random, 8) : random())});
        description += " scan-marker";
      } else {
        FlipWithin(bytes, {at, 16}, random);
        description += " scan-data";
      }
      return true;
    }
    default:
      // Flips bits only past the 4 bytes of marker and length, so the walker still finds this
      // segment next time.
      FlipWithin(bytes, {segment.at + 4, segment.size - 4}, random);
      description += " segment-content";
      return true;
  }
}

// ---------------------------------------------------------------- PNG

std::vector<Range> PngChunks(const std::string& bytes) {
  std::vector<Range> chunks;
  // Chunks follow the 8-byte signature, each being 12 bytes plus its data: length, type, data and
  // CRC. A chunk whose length exceeds the file is still listed before the walk stops, so its
  // length or type can still be hit.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::size_t length = Get(bytes, at, 4, true);
    chunks.push_back({at, length});
    if (length > bytes.size()) break;
    at += 12 + length;
  }
  return chunks;
}

void FixCrc(std::string& bytes, const Range& chunk) {
  if (chunk.at + 12 + chunk.size > bytes.size()) return;
  // The CRC covers type and data (size + 4 bytes from at + 4) and sits right after the data. A
  // chunk running past the end keeps its CRC untouched.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + chunk.at + 4), static_cast<uInt>(chunk.size + 4));
  Put(bytes, chunk.at + 8 + chunk.size, static_cast<std::uint32_t>(crc), 4, true);
}

bool MutatePng(std::string& bytes, Random& random, std::string& description) {
  const std::vector<Range> chunks = PngChunks(bytes);
  if (chunks.empty()) return false;
  const Range& chunk = chunks[Below(random, chunks.size())];
  // The chunk's full extent; e.g. a chunk with 13 data bytes spans 25 bytes.
  const std::size_t whole = 12 + chunk.size;
  switch (Below(random, 7)) {
    case 0:
      Put(bytes, chunk.at, Interesting(random), 4, true);
      description += " chunk-length";
      return true;
    case 1: {
      static const char* kTypes[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "iCCP", "gAMA", "iTXt", "zTXt", "eXIf",
                                     "pHYs", "sRGB", "cHRM", "sBIT", "bKGD"};
      // The CRC is recomputed afterwards, so only the type is wrong and a reader checking CRCs
      // goes on to parse the chunk.
      bytes.replace(chunk.at + 4, 4, kTypes[Below(random, std::size(kTypes))]);
      FixCrc(bytes, chunk);
      description += " chunk-type";
      return true;
    }
    case 2:
      // Removing or doubling needs the whole chunk inside the file. Doubling puts the copy right
      // before the original.
      if (chunk.at + whole > bytes.size()) return false;
      if (Below(random, 2) == 0) {
        bytes.erase(chunk.at, whole);
        description += " chunk-removed";
      } else {
        bytes.insert(chunk.at, bytes.substr(chunk.at, whole));
        description += " chunk-doubled";
      }
      return true;
    case 3: {
      const Range& other = chunks[Below(random, chunks.size())];
      // Only a later, whole chunk is swapped in. The later one is replaced first, so chunk.at,
      // earlier in the file, still points at the first chunk for the second replace even when the
      // sizes differ.
      if (other.at <= chunk.at || other.at + 12 + other.size > bytes.size()) return false;
      const std::string first = bytes.substr(chunk.at, whole), second = bytes.substr(other.at, 12 + other.size);
      bytes.replace(other.at, second.size(), first);
      bytes.replace(chunk.at, first.size(), second);
      description += " chunks-swapped";
      return true;
    }
    case 4: {
      // The header's fields, with a checksum that holds.
      const Range& header = chunks.front();
      // Offsets within the first chunk, taken as the header. Width at +8 and height at +12 are 4
      // bytes; bit depth, colour type, compression, filter and interlace are single bytes.
      static constexpr std::size_t kFields[] = {8, 12, 16, 17, 18, 19, 20};
      const std::size_t field = kFields[Below(random, std::size(kFields))];
      Put(bytes, header.at + field, Interesting(random), field < 16 ? 4 : 1, true);
      FixCrc(bytes, header);
      description += " header";
      return true;
    }
    default:
      FlipWithin(bytes, {chunk.at + 8, chunk.size}, random);
      // One time in four the CRC is left stale, so checksum failures are reached too.
      if (Below(random, 4) != 0) FixCrc(bytes, chunk);
      description += " chunk-content";
      return true;
  }
}

// ---------------------------------------------------------------- BMP

bool MutateBmp(std::string& bytes, Random& random, std::string& description) {
  // A header field: its offset from the start of the file and its size in bytes, always
  // little-endian.
  struct Field {
    std::size_t at;
    int size;
  };
  // File size, pixel offset, info-header size, width, height, planes, bits per pixel, compression,
  // image size, colours used, and the four channel masks that follow a 40-byte info header.
  static constexpr Field kFields[] = {{2, 4},  {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4},
                                      {34, 4}, {46, 4}, {54, 4}, {58, 4}, {62, 4}, {66, 4}};
  const Field field = kFields[Below(random, std::size(kFields))];
  std::uint32_t value = Interesting(random);
  // Half the bit-count writes use a depth from a fixed set (0 to 32) rather than an arbitrary
  // value.
  if (field.at == 28 && Below(random, 2) == 0) value = std::array<std::uint32_t, 8>{0, 1, 2, 4, 8, 16, 24, 32}[Below(random, 8)];
  // Likewise, half the compression writes are a small code from 0 to 6.
  if (field.at == 30 && Below(random, 2) == 0) value = static_cast<std::uint32_t>(Below(random, 7));
  Put(bytes, field.at, value, field.size, false);
  description += " bmp-header";
  return true;
}

}  // namespace

std::string MutatePhoto(const std::string& bytes, PhotoKind kind, std::mt19937& random, std::string& description) {
  std::string mutant = bytes;
  // One to three rounds on the same copy, each working on the bytes left by the rounds before it.
  const std::size_t mutations = 1 + Below(random, 3);
  for (std::size_t i = 0; i < mutations; ++i) {
    bool done = false;
    // Three in five rounds try the structured mutator for the kind. When it is not tried or
    // returns false, e.g. a JPEG in which no segment was found, a blind mutation takes the round.
    if (Below(random, 5) < 3) {
      switch (kind) {
        case PhotoKind::kJpeg: done = MutateJpeg(mutant, random, description); break;
        case PhotoKind::kPng: done = MutatePng(mutant, random, description); break;
        case PhotoKind::kTiff: done = MutateTiffAt(mutant, 0, random, description); break;
        case PhotoKind::kBmp: done = MutateBmp(mutant, random, description); break;
      }
    }
    if (!done) MutateAnywhere(mutant, random, description);
  }
  return mutant;
}

}  // namespace tarsel::test
