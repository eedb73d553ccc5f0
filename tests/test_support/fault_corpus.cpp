/*
 * Builds the fault corpus and three decoding bombs in memory from the crafted-photo helpers and
 * zlib. Each corpus entry pairs a file name and its bytes with a description, whether the loader
 * must open it, and the expected message with {path} still in it; WithPath fills that in. The
 * bombs declare large pictures while holding little data: BMP and TIFF by leaving out rows, PNG by
 * compressing rows of zeros.
 */
#include "test_support/fault_corpus.h"

#include <zlib.h>


#include "test_support/crafted_photos.h"

namespace tarsel::test {
namespace {

// Nesting depth of the XMP packet built for the deep-XMP files; the expected messages name a limit
// of 256 levels, far below it.
constexpr int kDeepXmp = 16000;
constexpr const char* kNotAPhoto = "{path} is not a JPEG, PNG, TIFF or BMP photo";

std::string IccpChunk(const std::string& profile) {
  // The iCCP payload is a keyword, its zero terminator and a zero compression-method byte (7
  // bytes), then the zlib-compressed profile.
  return PngChunk("iCCP", std::string("photo\0\0", 7) + ZlibCompressed(profile));
}

std::string IccSegment(const std::string& profile) {
  // The profile follows the 14-byte header whole, so it is not split across segments.
  return JpegSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile);
}

std::string XmpChunk(const std::string& packet) {
  // The keyword, its terminator, a zero compression flag and method, then an empty language and
  // translated keyword make 22 bytes and leave the packet uncompressed.
  return PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet);
}

std::string Cut(const std::string& bytes, std::size_t removed) { return bytes.substr(0, bytes.size() - removed); }

}  // namespace

std::string WithPath(const std::string& text, const std::string& path) {
  std::string result = text;
  // Searching on from past the inserted path keeps a path that itself holds "{path}" from being
  // replaced again; "{path}/{path}" with "a" gives "a/a", and 6 is the marker's length.
  for (std::size_t at = 0; (at = result.find("{path}", at)) != std::string::npos; at += path.size())
    result.replace(at, 6, path);
  return result;
}

std::string BmpBomb(int width, int height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  // Pixels for a single row are given, however large the declared height.
  spec.pixels = BmpRows(spec, 1);
  return BmpFile(spec);
}

std::string TiffBomb(int width, int height) {
  TiffBuilder tiff = PlainTiff(width, 1, 3, 1);
  // Both tags are set to `height`, so the header promises `height` rows while the data stays that
  // of the one row PlainTiff wrote.
  tiff.Longs(257, {static_cast<std::uint32_t>(height)}).Longs(278, {static_cast<std::uint32_t>(height)});
  return tiff.Build();
}

std::string PngBomb(int width, int height) {
  z_stream zip{};
  deflateInit(&zip, Z_BEST_COMPRESSION);
  // Each row is a filter byte, then 8 bytes per 16-bit RGBA pixel, all zero: a width of 1000 gives
  // 8001 bytes.
  const std::string row(static_cast<std::size_t>(width) * 8 + 1, '\0');
  std::string zipped;
  char out[65536];
  // The loop runs once more than there are rows; that last pass gives no input and Z_FINISH, which
  // flushes the end of the stream.
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    zip.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      zip.next_out = reinterpret_cast<Bytef*>(out);
      zip.avail_out = sizeof out;
      deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
      // A completely filled output buffer may mean more output is waiting, so the inner loop
      // deflates again until some space is left.
      zipped.append(out, sizeof out - zip.avail_out);
    } while (zip.avail_out == 0);
  }
  deflateEnd(&zip);
  // The IHDR payload is width and height big-endian, then five bytes for bit depth, colour type
  // and the remaining fields, 13 bytes in all.
  const std::string header = BigEndian32(static_cast<std::uint32_t>(width)) + BigEndian32(static_cast<std::uint32_t>(height)) +
                             std::string("\x10\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zipped) +
         PngChunk("IEND", "");
}

std::vector<FaultFile> FaultCorpus() {
  const std::string deepXmp = NestedXmpPacket(kDeepXmp);
  const std::string deepXmpProblems =
      "Metadata of {path} partly unreadable: XMP Toolkit error 201: Error in XMLValidator; Failed to decode XMP "
      "metadata.; its XMP packet is nested deeper than 256 levels";
  // Only the size is set, so the file declares 20000 × 12000 pixels and holds none.
  BmpSpec headerOnly;
  headerOnly.width = 20000;
  headerOnly.height = 12000;
  BmpSpec shortRows;
  // Two rows of pixels against the spec's default height, which the expected message gives as 4.
  shortRows.pixels = BmpRows(shortRows, 2);
  BmpSpec threeByOne = BmpSpec::Of(3, 1, 24);
  threeByOne.pixels = BmpRows(threeByOne, 1);
  // Cut by 20 bytes for the short-strip entry, whose message expects 44 of the strip's 64 bytes.
  const std::string strips = PlainTiff(16, 8, 1, 4).Build();
  // Four tiles because 32 × 32 pixels in 16 × 16 tiles make 2 × 2; each tile holds 16 × 16 pixels
  // of two 8-bit samples, 512 bytes.
  std::vector<std::string> fourTiles(4, std::string(16 * 16 * 2, '\x55'));

  // Entries follow FaultFile's field order: name, bytes, fault, whether it opens, message.
  return {
      {"tiled-two-samples.tif",
       TiffBuilder()
           .Longs(256, {32})
           .Longs(257, {32})
           .Shorts(258, {8, 8})
           .Shorts(259, {1})
           .Shorts(262, {2})
           .Shorts(277, {2})
           .Shorts(284, {1})
           .Longs(322, {16})
           .Longs(323, {16})
           .Blocks(fourTiles, true)
           .Build(),
       "tiled RGB whose samples per pixel say 2", false, "Cannot load image {path}: its RGB pixels have 2 samples"},
      {"zero-tile-width.tif",
       PlainTiff(32, 32, 1, 32).Remove(278).Shorts(274, {27036}).Longs(322, {0}).Longs(323, {16})
           .Blocks({std::string(256, '\x55')}, true).Build(),
       "tiles of no width, and an orientation of no meaning that libtiff reports first", false,
       "Cannot load image {path}: Cannot handle zero number of tiles"},
      {"grey-bits-elsewhere.tif", PlainTiff(16, 8, 1, 4).Remove(258).Shorts(0x7FFF, {8}).Build(),
       "grey whose bits per sample stand under another tag (1 bit, then)", true, ""},
      {"exif-count.jpg", WithSegments(SmallJpeg(), JpegSegment(0xE1, ExifPayload(0xFFFF, 1))),
       "an EXIF directory declaring more entries than it holds", true,
       "Metadata of {path} partly unreadable: Directory Image with 65535 entries considered invalid; not read."},
      {"icon.jpg", IconFile(), "an icon under a JPEG's name", false, kNotAPhoto},
      {"layers.tif", LayeredDocumentFile(), "a layered document under a TIFF's name", false, kNotAPhoto},
      {"pixmap.bmp", PixmapFile(), "an X pixmap under a BMP's name", false, kNotAPhoto},
      {"animation.jpg", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), "a GIF under a JPEG's name", false,
       kNotAPhoto},
      {"deep-xmp.png", PngFile(8, 4, 2, XmpChunk(deepXmp)), "XMP nested 16,000 levels deep in a PNG", true,
       deepXmpProblems},
      {"deep-xmp.tif", PlainTiff(16, 8, 3, 8).Raw(700, 1, deepXmp).Build(), "XMP nested 16,000 levels deep in a TIFF",
       true, deepXmpProblems},
      {"deep-extended-xmp.jpg", WithSegments(SmallJpeg(), ExtendedXmpSegments(deepXmp)),
       "XMP nested 16,000 levels deep in a JPEG's extended XMP", true,
       "Metadata of {path} partly unreadable: its extended XMP packet is nested deeper than 256 levels"},
      {"header-only.bmp", BmpFile(headerOnly), "a BMP header of 20000 x 12000 pixels and no pixels", false,
       "Cannot load image {path}: it holds no picture data"},
      {"three-by-one.bmp", BmpFile(threeByOne), "a BMP of 3 × 1 pixels, which holds no metadata at all", true, ""},
      {"short-rows.bmp", BmpFile(shortRows), "an uncompressed BMP shorter than its pixels", true,
       "The photo {path} is damaged, parts of it may be missing: the file ends after 2 rows of its 4"},
      {"no-strips.tif", PlainTiff(16, 8, 1, 8).Blocks({}).Build(), "an uncompressed TIFF without strips", false,
       "Cannot load image {path}: TIFF directory is missing required \"StripOffsets\" field"},
      {"strip-beyond-end.tif", PlainTiff(16, 8, 1, 4).BlockAt(1, 100000).Build(), "a strip beyond the end of the file",
       true,
       "The photo {path} is damaged, parts of it may be missing: parts of its picture data lie beyond the end of the "
       "file"},
      {"all-strips-beyond-end.tif", PlainTiff(16, 8, 1, 4).BlockAt(0, 100000).BlockAt(1, 100064).Build(),
       "every strip beyond the end of the file", false, "Cannot load image {path}: it holds no picture data"},
      {"short-strip.tif", Cut(strips, 20), "an uncompressed strip cut short", true,
       "The photo {path} is damaged, parts of it may be missing: Read error at scanline 4; got 44 bytes, expected 64"},
      {"tag-outside.png", PngFile(8, 4, 2, IccpChunk(ProfileWithTagOutside())), "a profile with a tag outside it",
       true, "The colour profile of {path} cannot be used and was left out: its tag 'rTRC' lies outside it"},
      {"named-colour.jpg", WithSegments(SmallJpeg(), IccSegment(NamedColourProfile())), "a named-colour profile", true,
       "The colour profile of {path} cannot be used and was left out: it is a 'nmcl' profile, not one of a "
       "picture's colours"},
      {"white-not-d50.png", PngFile(8, 4, 2, IccpChunk(ProfileWithWhiteOtherThanD50())),
       "a profile whose connection space's white is not D50, which no PNG copy can carry", true,
       "The colour profile of {path} cannot be used and was left out: libpng would not write it into a PNG (PCS "
       "illuminant is not D50)"},
      {"unaligned-tag.png", PngFile(8, 4, 2, IccpChunk(ProfileWithUnalignedTag())),
       "a profile with a tag on an odd offset, which no PNG copy can carry", true,
       "The colour profile of {path} cannot be used and was left out: libpng would not write it into a PNG (ICC "
       "profile tag start not a multiple of 4)"},
  };
}

}  // namespace tarsel::test
