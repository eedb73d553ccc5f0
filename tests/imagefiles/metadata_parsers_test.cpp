// The readers of what the metadata library leaves alone, on the damaged and
// hostile forms that photos bring: Photoshop's resource blocks, a JPEG's
// extended XMP, a PNG's text chunks and the dates they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/jpeg_metadata_segments.h"
#include "imagefiles/metadata_places.h"
#include "imagefiles/photoshop_resources.h"
#include "imagefiles/png_metadata_chunks.h"
#include "test_support/crafted_photos.h"

namespace tarsel {
namespace {

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PhotoshopResources, WholeBlocksAreReadAndWhatFollowsABrokenOneIsNamed) {
  // The third block has another signature and id 0x0BB7, which is 2999.
  const std::vector<PhotoshopResource> resources = {
      {"8BIM", kPhotoshopCopyrightFlag, "", std::string(1, '\1')},
      {"8BIM", kPhotoshopUrl, "odd", "https://ann.example/"},  // a name and data of odd sizes, padded
      {"MeSa", 0x0BB7, "", "path"},
  };
  // Joined, the blocks pad names and data of odd sizes to even lengths.
  const std::string joined = JoinPhotoshopResources(resources);
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t blocks;
    const char* problem;
  };
  const Case cases[] = {
      {"whole", joined, 3, ""},
      {"padded with zeros", joined + std::string(7, '\0'), 3, ""},
      {"the last cut short", joined.substr(0, joined.size() - 3), 2, "its Photoshop resource block 2999 is cut short"},
      {"a size beyond the end", joined.substr(0, 8) + std::string("\xFF\xFF\xFF\xF0", 4) + joined.substr(12), 0,
       "its Photoshop resource block 1034 is cut short"},
      {"something else after", joined + "GARBAGE!", 3, "its Photoshop resources hold something else after 3 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    const auto parsed = ParsePhotoshopResources(Bytes(c.bytes), problem);
    // The problem text must match exactly, and stays empty for whole or zero-padded blocks.
    EXPECT_EQ(problem, c.problem);
    ASSERT_EQ(parsed.size(), c.blocks);
    // The blocks read back must match the originals field by field, in order.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].signature, resources[i].signature);
      EXPECT_EQ(parsed[i].id, resources[i].id);
      EXPECT_EQ(parsed[i].name, resources[i].name);
      EXPECT_EQ(parsed[i].data, resources[i].data);
    }
  }
  EXPECT_EQ(PhotoshopCopyrightFlag(resources), true);
  EXPECT_EQ(PhotoshopUrl(resources), "https://ann.example/");
}

// The payload of an extension segment after its signature.
std::string Part(const std::string& guid, std::uint32_t length, std::uint32_t offset, const std::string& data) {
  // Both numbers are big-endian: the packet's full length, then this part's offset into it.
  return guid + test::BigEndian32(length) + test::BigEndian32(offset) + data;
}

TEST(ExtendedXmp, PartsArePutTogetherOnlyWhenTheyFitWithoutGapsOrOverlaps) {
  // Parts carrying other are another packet's and are passed over when assembling guid.
  const std::string guid(32, 'A'), other(32, 'B');
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    const char* packet;  // none when refused
    const char* problem;
  };
  const Case cases[] = {
      {"in order", {Part(guid, 6, 0, "abc"), Part(guid, 6, 3, "def")}, "abcdef", ""},
      {"out of order, another packet's part between",
       {Part(guid, 6, 3, "def"), Part(other, 2, 0, "xy"), Part(guid, 6, 0, "abc")}, "abcdef", ""},
      {"a part missing", {Part(guid, 9, 0, "abc"), Part(guid, 9, 6, "ghi")}, nullptr,
       "the parts of its extended XMP leave gaps or overlap"},
      {"the end missing", {Part(guid, 9, 0, "abc")}, nullptr, "its extended XMP is incomplete"},
      {"overlapping", {Part(guid, 5, 0, "abc"), Part(guid, 5, 2, "cde")}, nullptr,
       "the parts of its extended XMP leave gaps or overlap"},
      {"beyond its length", {Part(guid, 2, 0, "abc")}, nullptr, "the parts of its extended XMP leave gaps or overlap"},
      {"lengths that disagree", {Part(guid, 6, 0, "abc"), Part(guid, 7, 3, "def")}, nullptr,
       "the parts of its extended XMP disagree on its length"},
      {"larger than the bounds", {Part(guid, 0x7FFFFFFF, 0, "abc")}, nullptr,
       "its extended XMP of 2147483647 bytes is larger than 16 MB"},
      {"only another packet's", {Part(other, 3, 0, "abc")}, nullptr, "its extended XMP is missing"},
      {"a part too short for its header", {guid.substr(0, 20)}, nullptr, "its extended XMP is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    const auto packet = AssembleExtendedXmp(c.parts, guid, problem);
    // A packet may come back only when one is expected, and the problem text must match exactly.
    EXPECT_EQ(packet.has_value(), c.packet != nullptr);
    if (packet && c.packet) {
      EXPECT_EQ(*packet, c.packet);
    }
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(ExtendedXmp, TheSegmentsWrittenAreReadBackWhole) {
  std::string packet;
  // The packet grows past 150000 bytes, too large for one segment, so it must be split.
  for (int i = 0; packet.size() < 150000; ++i) packet += "<p>" + std::to_string(i) + "</p>";
  const std::string guid = ExtendedXmpGuid(packet);
  ASSERT_EQ(guid.size(), 32u);
  EXPECT_EQ(ExtendedXmpGuid("abc"), "900150983CD24FB0D6963F7D28E17F72");  // MD5's own test vector
  const std::string segments = ExtendedXmpSegments(packet, guid);
  std::vector<std::string> parts;
  // Each segment is FF E1 and a length that counts its own two bytes; the payload is the extension
  // signature and then a part.
  for (std::size_t at = 0; at < segments.size();) {
    ASSERT_EQ(segments.substr(at, 2), "\xFF\xE1");
    const std::size_t length = (static_cast<unsigned char>(segments[at + 2]) << 8) | static_cast<unsigned char>(segments[at + 3]);
    ASSERT_LE(length, 65535u);
    const std::string payload = segments.substr(at + 4, length - 2);
    ASSERT_EQ(payload.substr(0, kXmpExtensionSignature.size()), kXmpExtensionSignature);
    parts.push_back(payload.substr(kXmpExtensionSignature.size()));
    at += 2 + length;
  }
  // At this size the packet takes exactly 3 segments.
  EXPECT_EQ(parts.size(), 3u);
  std::string problem;
  // Put back together, the parts must give the packet exactly.
  EXPECT_EQ(AssembleExtendedXmp(parts, guid, problem).value_or(""), packet) << problem;
}

TEST(PngText, EveryKindOfTextChunkDecodesAndBrokenOnesAreNamed) {
  struct Case {
    const char* type;
    std::string data;
    const char* keyword;  // none when it does not decode
    std::string text;
    const char* problem;
  };
  const Case cases[] = {
      {"tEXt", std::string("Author\0Ann \xC9xample", 18), "Author", "Ann \xC3\x89xample", ""},  // Latin-1
      {"zTXt", std::string("Copyright\0\0", 11) + test::ZlibCompressed("(c) Ann"), "Copyright", "(c) Ann", ""},
      {"iTXt", std::string("Title\0\1\0fr\0Titre\0", 17) + test::ZlibCompressed("\xC3\x89t\xC3\xA9"), "Title",
       "\xC3\x89t\xC3\xA9", ""},
      {"iTXt", std::string("Comment\0\0\0\0\0plain", 17), "Comment", "plain", ""},
      {"tEXt", std::string("\0no keyword", 11), nullptr, "", "its tEXt chunk has no keyword"},
      {"tEXt", "no end of keyword", nullptr, "", "its tEXt chunk has no keyword"},
      {"zTXt", std::string("Copyright\0\0not zlib", 19), nullptr, "", "its zTXt chunk \"Copyright\" does not inflate"},
      {"zTXt", std::string("Copyright\0\0", 11) + test::ZlibCompressed(std::string(17 << 20, ' ')), nullptr, "",
       "its zTXt chunk \"Copyright\" does not inflate"},  // beyond 16 MB once inflated
      {"iTXt", std::string("Title\0\0\0fr", 10), nullptr, "", "its iTXt chunk \"Title\" does not inflate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.problem);
    std::string problem;
    const auto field = DecodePngText({c.type, c.data}, problem);
    EXPECT_EQ(field.has_value(), c.keyword != nullptr);
    if (field && c.keyword) {
      EXPECT_EQ(field->keyword, c.keyword);
      EXPECT_EQ(field->text, c.text);
    }
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(PngText, CreationTimesBecomeXmpDatesWhenTheyAreDates) {
  // Named zones become offsets or Z, and a missing zone stays missing. A month out of range, a
  // month name not in English, or words after the time give an empty result.
  const std::pair<const char*, const char*> cases[] = {
      {"Mon, 06 May 2024 07:08:09 +0200", "2024-05-06T07:08:09+02:00"},  // the form the PNG standard suggests
      {"06 May 2024 07:08:09 GMT", "2024-05-06T07:08:09Z"},
      {"Mon, 06 May 2024 07:08:09", "2024-05-06T07:08:09"},
      {"2024:05:06 07:08:09", "2024-05-06T07:08:09"},
      {"2024-05-06T07:08:09-05:30", "2024-05-06T07:08:09-05:30"},
      {"2024-05-06 07:08:09Z", "2024-05-06T07:08:09Z"},
      {"last spring", ""},
      {"2024:13:06 07:08:09", ""},
      {"Mon, 06 Mai 2024 07:08:09", ""},
      {"2024-05-06T07:08:09 in the evening", ""},
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(XmpDateOfPngTime(text), date) << text;
}

}  // namespace
}  // namespace tarsel
