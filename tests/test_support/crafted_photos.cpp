/*
 * Builds byte-exact image files for tests, with some fields chosen by hand. TiffBuilder collects
 * directory entries by tag and lays out a little-endian TIFF with its directory, out-of-line
 * values and strips or tiles. WriteLibTiff goes through libtiff with synthetic samples. The other
 * functions assemble BMP, PNG with compressed raw-profile text chunks, JPEG segments and EXIF
 * payloads, BigTIFF, XMP packets, altered copies of the sRGB profile, and tiny icon,
 * layered-document and pixmap files. Le and PutLe write little-endian values; BigEndian32 writes
 * big-endian ones.
 */
#include "test_support/crafted_photos.h"

#include <FreeImage.h>
#include <lcms2.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "test_support/test_photos.h"

namespace tarsel::test {
namespace {

// Writes the low `size` bytes of `value`, least significant first, starting at `at`. `bytes` must
// already hold at + size characters; for example, 0x0102 with size 2 gives 02 01.
void PutLe(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::string Le(std::uint32_t value, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  PutLe(bytes, 0, value, size);
  return bytes;
}
// Reads four bytes most significant first; the caller keeps `at` + 4 within `bytes`.
std::uint32_t ReadBigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}
void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// TIFF field type codes SHORT, LONG and RATIONAL.
constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;

}  // namespace

// entries_ is keyed by tag, so a second call for a tag replaces the first, and Build writes the
// entries in ascending tag order, as a TIFF directory must be.
TiffBuilder& TiffBuilder::Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
  std::string bytes;
  for (std::uint16_t v : values) bytes += Le(v, 2);
  entries_[tag] = {kShort, static_cast<std::uint32_t>(values.size()), bytes};
  return *this;
}

TiffBuilder& TiffBuilder::Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  std::string bytes;
  for (std::uint32_t v : values) bytes += Le(v, 4);
  entries_[tag] = {kLong, static_cast<std::uint32_t>(values.size()), bytes};
  return *this;
}

// One rational takes 8 bytes, so it is always stored outside the entry.
TiffBuilder& TiffBuilder::Rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  entries_[tag] = {kRational, 1, Le(numerator, 4) + Le(denominator, 4)};
  return *this;
}

// The count is the byte length, which is the element count only for one-byte types; for wider
// types the count comes out as given in bytes.
TiffBuilder& TiffBuilder::Raw(std::uint16_t tag, std::uint16_t type, const std::string& bytes) {
  entries_[tag] = {type, static_cast<std::uint32_t>(bytes.size()), bytes};
  return *this;
}

TiffBuilder& TiffBuilder::Remove(std::uint16_t tag) {
  entries_.erase(tag);
  return *this;
}

// Tiles switch the offset and count tags from 273/279 to 324/325.
TiffBuilder& TiffBuilder::Blocks(const std::vector<std::string>& blocks, bool tiles) {
  blocks_ = blocks;
  tiles_ = tiles;
  return *this;
}

// Only the recorded offset changes; the block's bytes are still placed at their normal position.
// An index at or past the block count has no effect.
TiffBuilder& TiffBuilder::BlockAt(std::size_t index, std::uint32_t offset) {
  movedBlocks_[index] = offset;
  return *this;
}

// Works on a copy of the entries, so Build can be called again with the same result.
std::string TiffBuilder::Build() const {
  std::map<std::uint16_t, Entry> entries = entries_;
  const std::uint16_t offsetsTag = tiles_ ? 324 : 273, countsTag = tiles_ ? 325 : 279;
  const auto blockCount = static_cast<std::uint32_t>(blocks_.size());
  if (!blocks_.empty()) {
    // Zero placeholders are added before the layout is counted, so the directory size includes
    // them; their values are filled in once the offsets are known.
    entries[offsetsTag] = {kLong, blockCount, std::string(4 * blockCount, '\0')};
    entries[countsTag] = {kLong, blockCount, std::string(4 * blockCount, '\0')};
  }
  // Where everything goes: the directory at 8, values that do not fit an
  // entry after it, then the blocks.
  std::uint32_t at = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  std::map<std::uint16_t, std::uint32_t> valueOffsets;
  // Worked example: PlainTiff with 3 samples and one strip has 10 entries, so the directory ends
  // at 8+2+120+4 = 134. The 6-byte BitsPerSample goes to 134, and the strip starts at 140.
  for (const auto& [tag, entry] : entries) {
    // Values of four bytes or fewer sit inside the entry and need no space here.
    if (entry.bytes.size() <= 4) continue;
    valueOffsets[tag] = at;
    // Rounded up to an even size (5 becomes 6), matching the pad byte appended when the values are
    // written, so offsets stay even.
    at += static_cast<std::uint32_t>((entry.bytes.size() + 1) & ~std::size_t{1});
  }
  std::vector<std::uint32_t> blockOffsets;
  for (const std::string& block : blocks_) {
    blockOffsets.push_back(at);
    at += static_cast<std::uint32_t>(block.size());
  }
  if (!blocks_.empty()) {
    for (std::uint32_t i = 0; i < blockCount; ++i) {
      const auto moved = movedBlocks_.find(i);
      // Counts are always the real block sizes, even when BlockAt moves an offset.
      PutLe(entries[offsetsTag].bytes, 4 * i, moved != movedBlocks_.end() ? moved->second : blockOffsets[i], 4);
      PutLe(entries[countsTag].bytes, 4 * i, static_cast<std::uint32_t>(blocks_[i].size()), 4);
    }
  }
  // "II" marks little-endian order, then the value 42, the first directory at offset 8, and the
  // entry count.
  std::string file = std::string("II*\0", 4) + Le(8, 4) + Le(static_cast<std::uint32_t>(entries.size()), 2);
  std::string values;
  for (const auto& [tag, entry] : entries) {
    file += Le(tag, 2) + Le(entry.type, 2) + Le(entry.count, 4);
    if (entry.bytes.size() <= 4) {
      // Inline values are left-justified and padded with zeros to four bytes.
      file += entry.bytes + std::string(4 - entry.bytes.size(), '\0');
    } else {
      file += Le(valueOffsets[tag], 4);
      values += entry.bytes + std::string(entry.bytes.size() & 1, '\0');
    }
  }
  // A next-directory offset of 0 ends the chain. Values and blocks follow in the same order their
  // offsets were given.
  file += Le(0, 4) + values;
  for (const std::string& block : blocks_) file += block;
  return file;
}

// Default sample value, later cut to the bit depth by the writer; for example, (1,1,0) gives 138.
std::uint32_t LibTiffSample(int x, int y, int s) { return static_cast<std::uint32_t>(x * 37 + y * 101 + s * 59); }

// Throws when libtiff cannot open the path. Fields are set first, because the tile and scanline
// sizes below are derived from them.
void WriteLibTiff(const std::filesystem::path& path, const LibTiffLayout& layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot write " + path.string());
  const int bits = layout.bits, samples = layout.samples;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  // A depth of 32 bits is written as IEEE floats; every other depth is written as unsigned
  // integers.
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  // Makes libtiff take RGB input and convert it to YCbCr for JPEG compression.
  if (layout.compression == COMPRESSION_JPEG && layout.photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  if (layout.alpha) {
    // One extra sample marked as alpha; the caller's `samples` already counts it.
    const std::uint16_t kinds[] = {
        static_cast<std::uint16_t>(layout.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA)};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
  }
  if (!layout.iccProfile.empty())
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(layout.iccProfile.size()),
                 layout.iccProfile.data());
  // Separate planes are written one sample per pass with one value per pixel; contiguous data is
  // one pass with every sample interleaved.
  const int planes = layout.separate ? samples : 1;
  const int perPixel = layout.separate ? 1 : samples;
  auto fill = [&](std::vector<std::uint8_t>& buffer, int x0, int y0, int w, int h, int plane) {
    // Rounded up to whole bytes; for example, width 10, 3 samples at 4 bits is 120 bits, or 15
    // bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * perPixel * bits + 7) / 8;
    // Cleared first because depths under 8 bits are OR-ed into the bytes.
    std::fill(buffer.begin(), buffer.end(), 0);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = buffer.data() + y * rowBytes;
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < perPixel; ++k) {
          const int s = layout.separate ? plane : k;
          const std::uint32_t v = layout.sample ? layout.sample(x0 + x, y0 + y, s) : LibTiffSample(x0 + x, y0 + y, s);
          const std::size_t bit = (static_cast<std::size_t>(x) * perPixel + k) * bits;
          if (bits < 8) {
            // Packed from the most significant bit; for example, at 2 bits, the value at bit 2
            // shifts by 8-2-2 = 4.
            row[bit / 8] |= static_cast<std::uint8_t>((v & ((1u << bits) - 1)) << (8 - bits - bit % 8));
          } else if (bits == 8) {
            row[bit / 8] = static_cast<std::uint8_t>(v);
          } else if (bits == 16) {
            // Default samples are scaled by 97 to spread them over the 16-bit range, while a
            // caller's sample is taken as is. The value is copied in host byte order.
            const auto v16 = static_cast<std::uint16_t>(layout.sample ? v : v * 97);
            std::memcpy(row + bit / 8, &v16, 2);
          } else {
            // A depth of 32 bits stores value / 1000, so 138 becomes 0.138.
            const float f = static_cast<float>(v) / 1000.0f;
            std::memcpy(row + bit / 8, &f, 4);
          }
        }
      }
    }
  };
  if (layout.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < layout.height; y += 16)
        for (int x = 0; x < layout.width; x += 16) {
          // Every tile is filled as a full 16 by 16 block, and samples past the image's edge are
          // still computed.
          fill(tile, x, y, 16, 16, plane);
          TIFFWriteTile(tiff, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane));
        }
  } else {
    // The scanline size is derived from the fields, so this must be set before the buffer below is
    // sized.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < layout.height; ++y) {
        fill(row, 0, y, layout.width, 1, plane);
        // Rows go in increasing order within each plane, one plane after another, as libtiff's
        // scanline writing needs.
        TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane));
      }
  }
  TIFFClose(tiff);
}

// Uncompressed, 8 bits per sample, with one plane. Photometric is RGB for 3 or more samples and
// minimum-is-black otherwise. The last strip may be shorter; for example, height 5 with 2 rows per
// strip gives strips of 2, 2 and 1 rows.
TiffBuilder PlainTiff(int width, int height, int samples, int rowsPerStrip) {
  TiffBuilder tiff;
  tiff.Longs(256, {static_cast<std::uint32_t>(width)})
      .Longs(257, {static_cast<std::uint32_t>(height)})
      .Shorts(258, std::vector<std::uint16_t>(static_cast<std::size_t>(samples), 8))
      .Shorts(259, {1})
      .Shorts(262, {static_cast<std::uint16_t>(samples >= 3 ? 2 : 1)})
      .Shorts(277, {static_cast<std::uint16_t>(samples)})
      .Longs(278, {static_cast<std::uint32_t>(rowsPerStrip)})
      .Shorts(284, {1});
  std::vector<std::string> strips;
  for (int y0 = 0; y0 < height; y0 += rowsPerStrip) {
    std::string strip;
    for (int y = y0; y < std::min(height, y0 + rowsPerStrip); ++y) {
      for (int x = 0; x < width * samples; ++x) strip += static_cast<char>((x * 7 + y * 13) & 0xFF);
    }
    strips.push_back(strip);
  }
  tiff.Blocks(strips);
  return tiff;
}

// Each row is padded to a multiple of 4 bytes; for example, width 3 at 24 bits is 72 bits, or 12
// bytes. The pattern fills the padding bytes too.
std::string BmpRows(const BmpSpec& spec, int rows) {
  const std::size_t rowBytes = (static_cast<std::size_t>(spec.width) * spec.bits + 31) / 32 * 4;
  std::string pixels;
  for (int y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < rowBytes; ++x) pixels += static_cast<char>((x * 5 + y * 3) & 0xFF);
  }
  return pixels;
}

// A header size of 12 gives the core header with 16-bit dimensions. Any other size gets the 40
// bytes of info-header fields, then is cut or zero-extended to that size. Pixels start after the
// 14-byte file header, the header, the masks and the palette, so a 40-byte header with neither
// gives 54.
std::string BmpFile(const BmpSpec& spec) {
  std::string header;
  if (spec.headerSize == 12) {
    header = Le(12, 4) + Le(static_cast<std::uint32_t>(spec.width), 2) + Le(static_cast<std::uint32_t>(spec.height), 2) +
             Le(1, 2) + Le(spec.bits, 2);
  } else {
    header = Le(static_cast<std::uint32_t>(spec.headerSize), 4) + Le(static_cast<std::uint32_t>(spec.width), 4) +
             Le(static_cast<std::uint32_t>(spec.height), 4) + Le(1, 2) + Le(spec.bits, 2) + Le(spec.compression, 4) +
             Le(static_cast<std::uint32_t>(spec.pixels.size()), 4) + Le(2835, 4) + Le(2835, 4) +
             Le(spec.coloursUsed, 4) + Le(0, 4);
    header.resize(static_cast<std::size_t>(spec.headerSize), '\0');
  }
  const std::string body = header + spec.masks + spec.palette;
  const auto pixelOffset = static_cast<std::uint32_t>(14 + body.size());
  // The file-size field is the pixel offset plus the pixel bytes.
  return "BM" + Le(pixelOffset + static_cast<std::uint32_t>(spec.pixels.size()), 4) + Le(0, 4) + Le(pixelOffset, 4) +
         body + spec.pixels;
}

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// compressBound gives the worst-case size, and the buffer then shrinks to what compress wrote.
// Throws on failure.
std::string ZlibCompressed(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string zipped(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(zipped.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
               bytes.size()) != Z_OK)
    throw std::runtime_error("cannot compress");
  zipped.resize(size);
  return zipped;
}

// The length counts only the data, while the CRC covers the type and the data, as PNG requires.
std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + typed + BigEndian32(crc);
}

// Each row starts with filter byte 0. Colour type 0 gives 1 channel, type 2 gives 3, and any other
// type is given 4. The caller's chunks go between IHDR and IDAT.
std::string PngFile(int width, int height, int colourType, const std::string& chunks) {
  const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : 4;
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';
    for (int x = 0; x < width * channels; ++x) rows += static_cast<char>((x * 11 + y * 7) & 0xFF);
  }
  const std::string zipped = ZlibCompressed(rows);
  const std::string header = BigEndian32(static_cast<std::uint32_t>(width)) + BigEndian32(static_cast<std::uint32_t>(height)) +
                             static_cast<char>(8) + static_cast<char>(colourType) + std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + chunks + PngChunk("IDAT", zipped) +
         PngChunk("IEND", "");
}

// The text is a newline, the name, the declared length right-aligned in 8 columns, then the bytes
// as hex. `declared` may differ from the real length, and 1234 becomes four spaces then 1234. The
// two zero bytes end the keyword and give compression method 0.
std::string RawProfileChunk(const std::string& name, const std::string& bytes, std::size_t declared) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string length = std::to_string(declared);
  std::string text = "\n" + name + "\n" + std::string(8 - std::min<std::size_t>(8, length.size()), ' ') + length + "\n";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
    text += kHex[static_cast<unsigned char>(bytes[i]) & 0xF];
    // A line break after every 36 bytes, which is 72 hex digits.
    if (i % 36 == 35) text += '\n';
  }
  return PngChunk("zTXt", "Raw profile type " + name + std::string(2, '\0') + ZlibCompressed(text + "\n"));
}

// The length field counts itself and the payload, but not the marker.
std::string JpegSegment(std::uint8_t marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length)} +
         payload;
}

// The bytes are copied out before the memory stream is closed, because AcquireMemory points into
// it. The throw comes only after both objects are freed.
std::string SmallJpeg(int width, int height) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<BYTE>((x * 9 + y * 17) & 0xFF);
  }
  FIMEMORY* memory = FreeImage_OpenMemory();
  const bool saved = FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_QUALITYGOOD | JPEG_BASELINE);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::string jpeg(reinterpret_cast<const char*>(data), size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  if (!saved) throw std::runtime_error("cannot write a small JPEG");
  return jpeg;
}

// Inserted right after the 2-byte start-of-image marker, so the added segments come first.
std::string WithSegments(const std::string& jpeg, const std::string& segments) {
  std::string bytes = jpeg;
  bytes.insert(2, segments);
  return bytes;
}

// The directory claims `declared` entries but holds `held` Orientation entries, each a SHORT of
// value 1, so the two counts can disagree.
std::string ExifPayload(std::uint16_t declared, std::uint16_t held) {
  std::string tiff = std::string("II*\0", 4) + Le(8, 4) + Le(declared, 2);
  for (int i = 0; i < held; ++i) tiff += Le(0x0112, 2) + Le(kShort, 2) + Le(1, 4) + Le(1, 4);
  tiff += Le(0, 4);
  return std::string("Exif\0\0", 6) + tiff;
}

// IFD0 holds Make and a pointer to the Exif directory, then the Make text padded to even length.
// The Exif directory has one MakerNote entry whose data follows it. Offsets count from the TIFF
// header; for example, make "ab" gives Make at 38, Exif at 42 and the note at 60.
std::string CameraExifPayload(const std::string& make, const std::string& makerNote, std::uint16_t exifDeclared) {
  constexpr std::uint16_t kAscii = 2, kUndefined = 7;
  constexpr std::uint32_t kIfd0Size = 2 + 2 * 12 + 4;
  std::string makeText = make + '\0';
  if (makeText.size() % 2 != 0) makeText += '\0';
  const auto makeAt = static_cast<std::uint32_t>(8 + kIfd0Size);
  const auto exifAt = static_cast<std::uint32_t>(makeAt + makeText.size());
  const std::uint32_t noteAt = exifAt + 2 + 12 + 4;
  std::string tiff = std::string("II*\0", 4) + Le(8, 4) + Le(2, 2);
  tiff += Le(0x010F, 2) + Le(kAscii, 2) + Le(static_cast<std::uint32_t>(make.size() + 1), 4) + Le(makeAt, 4);
  tiff += Le(0x8769, 2) + Le(kLong, 2) + Le(1, 4) + Le(exifAt, 4);
  tiff += Le(0, 4) + makeText;
  tiff += Le(exifDeclared, 2);
  tiff += Le(0x927C, 2) + Le(kUndefined, 2) + Le(static_cast<std::uint32_t>(makerNote.size()), 4) + Le(noteAt, 4);
  tiff += Le(0, 4) + makerNote;
  return std::string("Exif\0\0", 6) + tiff;
}

std::string LittleEndian(std::uint32_t value, int size) { return Le(value, size); }

// BigTIFF: entries take 20 bytes with an 8-byte count and up to 8 inline bytes, and the first
// directory sits at 16. The image is one uncompressed RGB strip holding every row. The tags set
// here override the same tags in `entries`.
std::string BigTiffFile(int width, int height, const std::map<std::uint16_t, TiffEntry>& entries,
                        const std::map<std::uint16_t, TiffEntry>& exifEntries) {
  constexpr std::uint16_t kShortType = 3, kLong8 = 16, kIfd8 = 18;
  const auto le64 = [](std::uint64_t value) { return Le(static_cast<std::uint32_t>(value), 4) + Le(static_cast<std::uint32_t>(value >> 32), 4); };
  // Element size per type: SHORT 2; LONG and SLONG 4; RATIONAL, SRATIONAL and types 16 and above
  // 8; anything else 1. The count is the byte length divided by this size.
  const auto unitSize = [](std::uint16_t type) -> std::uint64_t {
    return type == 3 ? 2 : type == 4 || type == 9 ? 4 : type == 5 || type == 10 || type >= 16 ? 8 : 1;
  };
  std::string pixels;
  for (int i = 0; i < width * height * 3; ++i) pixels += static_cast<char>((i * 37) & 0xFF);
  std::map<std::uint16_t, TiffEntry> first = entries;
  first[256] = {kShortType, Le(static_cast<std::uint32_t>(width), 2)};
  first[257] = {kShortType, Le(static_cast<std::uint32_t>(height), 2)};
  first[258] = {kShortType, Le(8, 2) + Le(8, 2) + Le(8, 2)};
  first[259] = {kShortType, Le(1, 2)};
  first[262] = {kShortType, Le(2, 2)};
  first[273] = {kLong8, le64(0)};  // the strip's offset, set below
  first[277] = {kShortType, Le(3, 2)};
  first[278] = {kShortType, Le(static_cast<std::uint32_t>(height), 2)};
  first[279] = {kLong8, le64(pixels.size())};
  if (!exifEntries.empty()) first[34665] = {kIfd8, le64(0)};  // set below
  // An 8-byte entry count, 20 bytes per entry and an 8-byte next offset.
  const auto directorySize = [](const std::map<std::uint16_t, TiffEntry>& d) { return 8 + 20 * d.size() + 8; };
  const std::uint64_t exifAt = 16 + directorySize(first);
  // The Exif directory comes right after the first one, and out-of-line data follows both.
  const std::uint64_t dataAt = exifAt + (exifEntries.empty() ? 0 : directorySize(exifEntries));
  std::string data;
  const auto directory = [&](const std::map<std::uint16_t, TiffEntry>& d) {
    std::string bytes = le64(d.size());
    for (const auto& [tag, entry] : d) {
      bytes += Le(tag, 2) + Le(entry.type, 2) + le64(entry.bytes.size() / unitSize(entry.type));
      if (entry.bytes.size() <= 8) {
        bytes += entry.bytes + std::string(8 - entry.bytes.size(), '\0');
      } else {
        bytes += le64(dataAt + data.size());
        data += entry.bytes;
        if (data.size() % 2 != 0) data += '\0';
      }
    }
    return bytes + le64(0);
  };
  // The strip's place is known once the data's size is: a first pass sizes it.
  directory(first);
  // The sizing pass is needed because the patched offsets are 8 bytes, which sit inline, so the
  // second pass appends exactly the same data.
  if (!exifEntries.empty()) directory(exifEntries);
  const std::uint64_t stripAt = dataAt + data.size();
  data.clear();
  first[273].bytes = le64(stripAt);
  if (!exifEntries.empty()) first[34665].bytes = le64(exifAt);
  // "II", the value 43, an offset size of 8 and a zero pad, then the first directory's offset of
  // 16.
  std::string file = std::string("II\x2B\0\x08\0\0\0", 8) + le64(16) + directory(first);
  if (!exifEntries.empty()) file += directory(exifEntries);
  return file + data + pixels;
}

// Nests `depth` resource elements inside one description; a depth of 0 leaves the description
// empty.
std::string NestedXmpPacket(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<x:a rdf:parseType=\"Resource\">";
    close += "</x:a>";
  }
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:x=\"http://ns.example.invalid/x/\">" +
         open + close + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The standard packet names a fixed 32-character GUID in HasExtendedXMP. The extended packet is
// split into 65000-byte pieces, each carrying the signature, the GUID, the full length and the
// piece's offset; for example, 140000 bytes gives pieces at 0, 65000 and 130000. An empty packet
// gives only the standard segment.
std::string ExtendedXmpSegments(const std::string& extendedPacket) {
  const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
  const std::string standard =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" +
      guid + "\"/></rdf:RDF></x:xmpmeta>";
  std::string segments = JpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + standard);
  const std::string signature("http://ns.adobe.com/xmp/extension/\0", 35);
  constexpr std::size_t kPart = 65000;
  for (std::size_t offset = 0; offset < extendedPacket.size(); offset += kPart) {
    segments += JpegSegment(0xE1, signature + guid + BigEndian32(static_cast<std::uint32_t>(extendedPacket.size())) +
                                      BigEndian32(static_cast<std::uint32_t>(offset)) + extendedPacket.substr(offset, kPart));
  }
  return segments;
}

std::string SrgbProfileBytes() {
  const std::vector<std::uint8_t> profile = SrgbProfile();
  return {profile.begin(), profile.end()};
}

// The tag count is at 128, and 12-byte table entries (signature, offset, size) start at 132. The
// rTRC entry's offset is moved 64 bytes past the profile's end, while its size is kept.
std::string ProfileWithTagOutside() {
  std::string bytes = SrgbProfileBytes();
  const std::uint32_t tags = ReadBigEndian32(bytes, 128);
  for (std::uint32_t i = 0; i < tags; ++i) {
    const std::size_t entry = 132 + 12 * i;
    if (bytes.compare(entry, 4, "rTRC") == 0) PutBigEndian32(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()) + 64);
  }
  return bytes;
}

// Only the header's illuminant changes; the tags are left as they are.
std::string ProfileWithWhiteOtherThanD50() {
  std::string bytes = SrgbProfileBytes();
  // The header's illuminant as D65 (X 0.9505, Y 1, Z 1.089 in s15.16).
  PutBigEndian32(bytes, 68, 0x0000F352);
  PutBigEndian32(bytes, 72, 0x00010000);
  PutBigEndian32(bytes, 76, 0x000116CC);
  return bytes;
}

// The copied data starts one byte past the old end, so its offset is odd. For example, a 1000-byte
// profile with a 20-byte tag gets the copy at 1001, ends at 1021, and is padded to 1024.
std::string ProfileWithUnalignedTag() {
  std::string bytes = SrgbProfileBytes();
  const std::uint32_t tags = ReadBigEndian32(bytes, 128);
  for (std::uint32_t i = 0; i < tags; ++i) {
    const std::size_t entry = 132 + 12 * i;
    if (bytes.compare(entry, 4, "wtpt") != 0) continue;
    // A copy of the tag's data one byte past the end, the entry pointing at it.
    const std::string data = bytes.substr(ReadBigEndian32(bytes, entry + 4), ReadBigEndian32(bytes, entry + 8));
    const auto start = static_cast<std::uint32_t>(bytes.size() + 1);
    bytes += '\0' + data;
    PutBigEndian32(bytes, entry + 4, start);
  }
  bytes.resize((bytes.size() + 3) / 4 * 4, '\0');  // the profile's length whole words, as it must be
  // The profile's first field is its size, which must match the padded length.
  PutBigEndian32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

// Bytes 12 to 15 hold the profile class, set here to named colour while the sRGB tags stay.
std::string NamedColourProfile() {
  std::string bytes = SrgbProfileBytes();
  bytes.replace(12, 4, "nmcl");
  return bytes;
}

// The directory has reserved 0, type 1 and count 1. Its single entry is 2 by 2 at 32 bits, with
// the image's size and offset 22 (6 + 16). The image is a 40-byte info header of height 4,
// counting the colour rows and the mask rows. Then come 16 colour bytes and 8 mask bytes, 2 rows
// of 4 padded bytes.
std::string IconFile() {
  const std::string image = Le(40, 4) + Le(2, 4) + Le(4, 4) + Le(1, 2) + Le(32, 2) + std::string(24, '\0') +
                            std::string(2 * 2 * 4, '\x7F') + std::string(8, '\0');
  return std::string("\0\0\1\0\1\0", 6) + std::string("\x02\x02\0\0", 4) + Le(1, 2) + Le(32, 2) +
         Le(static_cast<std::uint32_t>(image.size()), 4) + Le(22, 4) + image;
}

// Signature, version 1, 6 reserved bytes, 3 channels, height 2, width 2, depth 8 and colour mode
// 3. Then come three empty sections, compression 0, and 3 × 2 × 2 raw bytes.
std::string LayeredDocumentFile() {
  auto be16 = [](unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
  return std::string("8BPS", 4) + be16(1) + std::string(6, '\0') + be16(3) + BigEndian32(2) + BigEndian32(2) + be16(8) + be16(3) +
         BigEndian32(0) + BigEndian32(0) + BigEndian32(0) + be16(0) + std::string(3 * 2 * 2, '\x40');
}

// Two pixels wide, one high, one colour, one character per pixel, and both pixels use colour 'a'.
std::string PixmapFile() {
  return "/* XPM */\nstatic char * picture[] = {\n\"2 1 1 1\",\n\"a c #FF0000\",\n\"aa\"};\n";
}

}  // namespace tarsel::test
