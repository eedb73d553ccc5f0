// Photo files built byte by byte, for the faults that no encoder writes: a
// TIFF directory that contradicts itself, strips beyond the end of the file,
// BMP headers of every kind, PNG chunks in any order, JPEG segments with
// damaged EXIF or XMP, and files of other formats under photo names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarsel::test {

// A little-endian classic TIFF with its directory first and the picture's
// blocks after it, so that cutting the file takes blocks, not the directory.
class TiffBuilder {
 public:
  TiffBuilder& Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values);
  TiffBuilder& Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values);
  TiffBuilder& Rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
  // An entry of `type` (1 BYTE, 2 ASCII, 7 UNDEFINED, ...) holding `bytes`.
  TiffBuilder& Raw(std::uint16_t tag, std::uint16_t type, const std::string& bytes);
  TiffBuilder& Remove(std::uint16_t tag);
  // The picture's blocks: strips, or tiles when `tiles`; their offsets and
  // byte counts are written at Build.
  TiffBuilder& Blocks(const std::vector<std::string>& blocks, bool tiles = false);
  // Block `index` said to lie at `offset` instead (beyond the file, say).
  TiffBuilder& BlockAt(std::size_t index, std::uint32_t offset);
  std::string Build() const;

 private:
  struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string bytes;
  };
  std::map<std::uint16_t, Entry> entries_;
  std::vector<std::string> blocks_;
  bool tiles_ = false;
  std::map<std::size_t, std::uint32_t> movedBlocks_;
};

// An entry of a crafted directory: its type (2 ASCII, 7 UNDEFINED, ...) and
// its value's bytes, little-endian.
struct TiffEntry {
  std::uint16_t type = 2;
  std::string bytes;
};
// A little-endian BigTIFF of `width` × `height` 8-bit RGB pixels (a
// pattern) in one strip, its first directory holding `entries` besides the
// picture's own and, when `exifEntries` are given, pointing at an EXIF
// directory of them. Values of more than 8 bytes lie after the directories.
std::string BigTiffFile(int width, int height, const std::map<std::uint16_t, TiffEntry>& entries,
                        const std::map<std::uint16_t, TiffEntry>& exifEntries = {});

// A TIFF as libtiff writes it, LZW-compressed unless said otherwise.
struct LibTiffLayout {
  int width = 37;
  int height = 21;
  int samples = 3;
  int bits = 8;             // 1, 2, 4, 8 or 16, or 32 for floats
  int photometric = 2;      // RGB
  bool tiled = false;       // tiles of 16 × 16, else strips of `rowsPerStrip`
  bool separate = false;    // samples in planes
  bool alpha = false;       // the last sample is alpha
  bool associatedAlpha = false;  // ... by which the colour samples are multiplied
  int compression = 5;      // LZW
  int rowsPerStrip = 5;
  std::vector<std::uint8_t> iccProfile = {};  // embedded when not empty
  // Sample `s` of pixel (x, y) as stored (a float's × 1000); LibTiffSample's
  // when not set.
  std::function<std::uint32_t(int x, int y, int s)> sample = nullptr;
};
// Sample `s` of pixel (x, y) as written: its low bits for fewer than 8
// bits, × 97 in 16 bits, / 1000 as a float.
std::uint32_t LibTiffSample(int x, int y, int s);
void WriteLibTiff(const std::filesystem::path& path, const LibTiffLayout& layout);

// An uncompressed 8-bit TIFF of `samples` per pixel (1 grey, 3 RGB), its rows
// in strips of `rowsPerStrip`, with a gradient for a picture.
TiffBuilder PlainTiff(int width, int height, int samples, int rowsPerStrip);

struct BmpSpec {
  // A picture of `width` × `height` of `bits` and `compression`, the rest as below.
  static BmpSpec Of(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression = 0) {
    BmpSpec spec;
    spec.width = width, spec.height = height, spec.bits = bits, spec.compression = compression;
    return spec;
  }

  int headerSize = 40;
  std::int32_t width = 8;
  std::int32_t height = 4;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::string masks;    // after a 40-byte header
  std::string palette;  // 4 bytes an entry
  std::string pixels;   // as stored
  std::uint32_t coloursUsed = 0;
};
std::string BmpFile(const BmpSpec& spec);
// Rows of `spec.width` pixels of `spec.bits`, padded to 4 bytes, a pattern.
std::string BmpRows(const BmpSpec& spec, int rows);

std::string BigEndian32(std::uint32_t value);
// `bytes` compressed with zlib, as PNG chunks hold data.
std::string ZlibCompressed(const std::string& bytes);

std::string PngChunk(const std::string& type, const std::string& data);
// An 8-bit PNG of `colourType` (0 grey, 2 RGB, 6 RGBA) with `chunks` between
// its header and its data.
std::string PngFile(int width, int height, int colourType, const std::string& chunks = "");

// A zTXt chunk "Raw profile type <name>", as image tools write them, holding `bytes` in
// hexadecimal digits, under a stated length of `declared` bytes.
std::string RawProfileChunk(const std::string& name, const std::string& bytes, std::size_t declared);

std::string JpegSegment(std::uint8_t marker, const std::string& payload);
// A small baseline JPEG (a gradient), written by the image library.
std::string SmallJpeg(int width = 16, int height = 8);
// `segments` put right after the JPEG's start marker.
std::string WithSegments(const std::string& jpeg, const std::string& segments);
// An EXIF APP1 payload whose first directory declares `declared` entries
// and holds `held` (orientation entries).
std::string ExifPayload(std::uint16_t declared, std::uint16_t held);

// An EXIF APP1 payload as a camera writes it: the first directory names the
// camera's `make` and points at the EXIF directory, which declares
// `exifDeclared` entries and holds one, the maker note with `makerNote`.
std::string CameraExifPayload(const std::string& make, const std::string& makerNote, std::uint16_t exifDeclared = 1);
// `value` in its `size` lowest bytes, little-endian first.
std::string LittleEndian(std::uint32_t value, int size);

// An XMP packet whose properties nest `depth` levels deep.
std::string NestedXmpPacket(int depth);
// The APP1 segments of an XMP packet too large for one segment: a standard
// packet pointing at the extended one, then the extension in parts.
std::string ExtendedXmpSegments(const std::string& extendedPacket);

// Profiles that LittleCMS builds, then damaged.
std::string SrgbProfileBytes();
std::string ProfileWithTagOutside();
std::string NamedColourProfile();
// Profiles that LittleCMS uses and libpng's writer refuses: the header's
// illuminant D65 instead of D50; a tag that starts on an odd offset.
std::string ProfileWithWhiteOtherThanD50();
std::string ProfileWithUnalignedTag();

// Files of other formats: a Windows icon, a layered document, an X pixmap.
std::string IconFile();
std::string LayeredDocumentFile();
std::string PixmapFile();

}  // namespace tarsel::test
