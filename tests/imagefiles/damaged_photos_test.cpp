// Untrusted photo files: each kind of fault opens with its warning or is
// refused with its reason, tells nothing on standard error, and a photo that
// opens saves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "imagefiles/embedded_icc.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/photo_probe.h"
#include "imagefiles/scaled_loading.h"
#include "imagefiles/xmp_packet_bounds.h"
#include "platform/available_memory.h"
#include "test_support/crafted_photos.h"
#include "test_support/fault_corpus.h"
#include "test_support/photo_round_trip.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::FaultFile;

// The loaded photo as the result, saved beside it in its own format.
bool SaveCopy(ImageHandler& handler, const std::filesystem::path& target, std::string& why) {
  std::string warning;
  // Only the result and `why` reach the caller; the `warning` the save fills is dropped here, so a
  // test that checks a note from a successful save reads it from `why`.
  return test::SaveLoadedPhoto(handler, target, false, warning, why);
}

// Each corpus file is checked the same way on four paths: a full load, the probe, a scaled load
// and, if it opened, a save. They must agree on whether it opens and on its message.
TEST(DamagedPhotos, EachFaultOpensWithItsWarningOrIsRefusedWithItsReason) {
  test::ScratchFolder folder("faults");
  for (const FaultFile& fault : test::FaultCorpus()) {
    SCOPED_TRACE(fault.name + ": " + fault.fault);
    const auto path = folder / fault.name;
    test::WriteFile(path, fault.bytes);
    // The corpus message has the file's path put in; an empty message means the fault is to open
    // without any warning.
    const std::string expected = test::WithPath(fault.message, path.string());

    ImageHandler handler;
    bool errorFlag = false;
    std::string message;
    ::testing::internal::CaptureStderr();
    // Standard error is captured around the load so that anything a decoding library prints there
    // shows up in `printed`, which must stay empty.
    const bool loaded = handler.LoadFile(path, nullptr, true, errorFlag, message);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, fault.opens);
    EXPECT_EQ(message, expected);
    // The flag is set exactly when a message is expected, so a photo that opens with a warning
    // also raises it.
    EXPECT_EQ(errorFlag, !expected.empty());
    EXPECT_EQ(printed, "");

    // The check that callers make before letting anything go agrees.
    const PhotoProbe probe = ProbePhotoFile(path);
    EXPECT_EQ(probe.ok, fault.opens) << probe.message;
    // The probe's message is compared only for refused files; for one that opens, only `ok` has to
    // match.
    if (!fault.opens) {
      EXPECT_EQ(probe.message, expected);
    }

    ImageHandler thumbnail;
    bool thumbnailFailed = false;
    std::string thumbnailMessage;
    // The scaled loader gets its own handler and is released at once, so its pixels do not stay in
    // memory for the next fault.
    EXPECT_EQ(LoadScaledImage(thumbnail, path, 16, nullptr, thumbnailFailed, thumbnailMessage, false), fault.opens)
        << thumbnailMessage;
    thumbnail.ReleaseAll();

    if (loaded) {
      std::string why;
      EXPECT_TRUE(SaveCopy(handler, folder / ("saved-" + fault.name), why)) << why;
    }
    handler.ReleaseAll();
  }
}

// A profile that would make every save fail is left out at open; the copy
// saves, without it.
TEST(DamagedPhotos, APhotoWhoseProfileCannotBeUsedSavesWithoutIt) {
  test::ScratchFolder folder("bad-profile");
  for (const char* name : {"tag-outside.png", "named-colour.jpg", "white-not-d50.png", "unaligned-tag.png"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    // The bytes are found by name in the corpus; if the name is not there, `bytes` stays empty and
    // the load assertion below fails.
    for (const FaultFile& fault : test::FaultCorpus()) {
      if (fault.name == name) bytes = fault.bytes;
    }
    const auto path = folder / name;
    test::WriteFile(path, bytes);
    ImageHandler handler;
    bool errorFlag = false;
    std::string message, why;
    ASSERT_TRUE(handler.LoadFile(path, nullptr, true, errorFlag, message)) << message;
    // The unusable profile is dropped at open, not at save; that is why the copy is checked to
    // have none at all.
    EXPECT_TRUE(handler.iccProfile.empty());
    const auto target = folder / (std::string("copy-") + name);
    ASSERT_TRUE(SaveCopy(handler, target, why)) << why;
    EXPECT_TRUE(test::ReadSavedPhoto(target).iccProfile.empty());
    handler.ReleaseAll();
  }
}

// A profile that only PNG's writer refuses is kept where the copy is no PNG.
TEST(DamagedPhotos, AProfileThatOnlyPngRefusesIsKeptInAJpeg) {
  test::ScratchFolder folder("jpeg-profile");
  const std::string profile = test::ProfileWithWhiteOtherThanD50();
  const auto path = folder / "white.jpg";
  // APP2 (0xE2) with the 14-byte ICC header: the ICC_PROFILE tag and its zero, then chunk 1 of 1
  // chunks, so the whole profile sits in this one segment.
  const std::string segment = test::JpegSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile);
  test::WriteFile(path, test::WithSegments(test::SmallJpeg(), segment));
  ImageHandler handler;
  bool errorFlag = false;
  std::string message, why;
  ASSERT_TRUE(handler.LoadFile(path, nullptr, true, errorFlag, message)) << message;
  EXPECT_EQ(message, "");
  ASSERT_TRUE(SaveCopy(handler, folder / "copy.jpg", why)) << why;
  const std::vector<std::uint8_t> saved = test::ReadSavedPhoto(folder / "copy.jpg").iccProfile;
  // The JPEG copy must carry the profile byte for byte, showing that the check at open did not
  // reject it.
  EXPECT_EQ(std::string(saved.begin(), saved.end()), profile);
  // A PNG copy of it is written all the same, without the profile, and says so.
  ASSERT_TRUE(SaveCopy(handler, folder / "copy.png", why)) << why;
  // `why` holds this note even though the save succeeded; the PNG copy is still written.
  EXPECT_EQ(why, "The colour profile of " + path.string() +
                     " was left out of its PNG copy: libpng would not write it into a PNG (PCS illuminant is not D50)");
  EXPECT_TRUE(test::ReadSavedPhoto(folder / "copy.png").iccProfile.empty());
  handler.ReleaseAll();
}

// The broken cases are sRGB with one header field overwritten: the colour space at offset 16, the
// profile class at 12, the 'acsp' signature at 36 and the tag count at 128.
TEST(EmbeddedIcc, ProfilesAreUsableOnlyWholeAndForThePhotosColours) {
  const std::string srgb = test::SrgbProfileBytes();
  std::string cmyk = srgb;
  cmyk.replace(16, 4, "CMYK");
  std::string linked = srgb;
  linked.replace(12, 4, "link");
  std::string unsigned_ = srgb;
  unsigned_.replace(36, 4, "xxxx");
  std::string longTable = srgb;
  // Byte 128 is the high byte of the big-endian tag count, so 0x7F makes the count at least
  // 0x7F000000 entries.
  longTable[128] = '\x7F';  // a tag count far beyond the profile
  const std::vector<std::uint8_t> grey = test::GreyProfile();
  const std::vector<std::uint8_t> inks = test::CmykProfile();
  struct Case {
    const char* name;
    std::string profile;
    PixelColours pixels;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"sRGB", srgb, PixelColours::kRgb, std::nullopt},
      {"sRGB for grey pixels, which become RGB", srgb, PixelColours::kGrey, std::nullopt},
      {"grey for grey pixels", std::string(grey.begin(), grey.end()), PixelColours::kGrey, std::nullopt},
      {"grey for RGB pixels", std::string(grey.begin(), grey.end()), PixelColours::kRgb,
       "it describes 'GRAY' colours, and the photo's are RGB"},
      {"CMYK for CMYK pixels", std::string(inks.begin(), inks.end()), PixelColours::kCmyk, std::nullopt},
      {"CMYK for RGB pixels", std::string(inks.begin(), inks.end()), PixelColours::kRgb,
       "it describes 'CMYK' colours, and the photo's are RGB"},
      {"sRGB for CMYK pixels", srgb, PixelColours::kCmyk, "it describes 'RGB ' colours, and the photo's are CMYK"},
      {"CMYK without its tables", cmyk, PixelColours::kCmyk, "Channel count doesn't match. Profile is corrupted"},
      {"device link", linked, PixelColours::kRgb, "it is a 'link' profile, not one of a picture's colours"},
      {"named colours", test::NamedColourProfile(), PixelColours::kRgb,
       "it is a 'nmcl' profile, not one of a picture's colours"},
      {"a tag outside it", test::ProfileWithTagOutside(), PixelColours::kRgb, "its tag 'rTRC' lies outside it"},
      {"no signature", unsigned_, PixelColours::kRgb, "it lacks the profile signature"},
      {"a tag table too long", longTable, PixelColours::kRgb, "its tag table runs beyond its end"},
      {"cut short", srgb.substr(0, 100), PixelColours::kRgb, "it is too short to be one"},
      {"a size field that lies", srgb + "pad!", PixelColours::kRgb,
       "its size field says " + std::to_string(srgb.size()) + " bytes, and it holds " + std::to_string(srgb.size() + 4)},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.profile.data());
    // An empty optional means the profile is usable for those pixels; any other value is the exact
    // reason text that ends up in the warning.
    EXPECT_EQ(UnusableProfileReason(std::span(bytes, c.profile.size()), c.pixels), c.reason) << c.name;
  }
}

TEST(XmpPacketBounds, NestingIsCountedByElementsAlone) {
  struct Case {
    std::string xml;
    int depth;
  };
  const Case cases[] = {
      {"<a><b><c/></b></a>", 2},
      {"<a x='>' y=\"/>\"><b></b><b></b></a>", 2},  // quoted '>' and "/>" close nothing
      {"<?xpacket begin='<<<'?><!-- <a><a><a> --><a><![CDATA[<b><b>]]></a>", 1},
      {"<!DOCTYPE x><a><b>", 2},  // never closed
      {"</a></a><a>", 1},
      {"", 0},
      {test::NestedXmpPacket(300), 300 + 3},  // in x:xmpmeta, rdf:RDF and rdf:Description
  };
  // Only elements count. Comments, processing instructions, CDATA and quoted attributes are
  // skipped. "</a></a><a>" giving 1 shows that stray closing tags do not take the count below
  // zero.
  for (const Case& c : cases) EXPECT_EQ(XmlNestingDepth(c.xml), c.depth) << c.xml.substr(0, 80);
  // 200 nested elements plus the three wrappers is depth 203, under the limit of 256; 300 gives
  // 303, over it.
  EXPECT_EQ(XmpPacketOutOfBounds(test::NestedXmpPacket(200)), std::nullopt);
  EXPECT_EQ(XmpPacketOutOfBounds(test::NestedXmpPacket(300)), "its XMP packet is nested deeper than 256 levels");
  // One byte over the limit is enough to be refused, and the message names both sizes.
  EXPECT_EQ(XmpPacketOutOfBounds(std::string(kMaxXmpPacketBytes + 1, ' ')),
            "its XMP packet of " + std::to_string(kMaxXmpPacketBytes + 1) + " bytes is over the limit of " +
                std::to_string(kMaxXmpPacketBytes) + " bytes");
}

// Loads `path` in a child process whose address space may grow only by
// `room` bytes; the child's message, and whether it loaded.
std::pair<bool, std::string> LoadWithLittleRoom(const std::filesystem::path& path, std::int64_t room) {
  int pipeEnds[2];
  // On failure the result reads as loaded, so the caller's EXPECT_FALSE fails and "no pipe" shows
  // as the message.
  if (pipe(pipeEnds) != 0) return {true, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::ifstream status("/proc/self/status");
    std::stringstream text;
    text << status.rdbuf();
    // VmSize is given in kB; times 1024 it gives the bytes already mapped. The cap is set relative
    // to that, so only `room` bytes are left for the load. If the line is missing, the cap is
    // `room` alone.
    const auto used = platform::KeyedValueOf(text.str(), "VmSize:").value_or(0) * 1024;
    const rlimit limit{static_cast<rlim_t>(used + room), static_cast<rlim_t>(used + room)};
    // Both the soft and the hard limit are lowered, so the child cannot raise its own cap again.
    setrlimit(RLIMIT_AS, &limit);
    ImageHandler handler;
    bool errorFlag = false;
    std::string message;
    const bool loaded = handler.LoadFile(path, nullptr, true, errorFlag, message);
    (void)!write(pipeEnds[1], message.data(), message.size());
    // `_exit` skips atexit handlers and the stdio buffers copied from the parent. The exit code is
    // 0 only for a refusal, so any crash or other exit counts as loaded.
    _exit(loaded ? 1 : 0);
  }
  // The parent closes its write end; otherwise `read` would never see end-of-file after the child
  // exits.
  close(pipeEnds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal, for example by an allocation failing under the cap, reports as
  // loaded and fails the test.
  return {!WIFEXITED(status) || WEXITSTATUS(status) != 0, message};
}

TEST(PhotoMemory, BombsAreRefusedByWhatTheMachineCanGiveBeforeAnyAllocation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves the address space, so its limit cannot be lowered";
#endif
  test::ScratchFolder folder("bombs");
  struct Case {
    const char* name;
    std::string bytes;
    std::string need;
  };
  const Case cases[] = {
      {"bomb.bmp", test::BmpBomb(8000, 8000), "8000 × 8000 pixels) needs about 2.4 GB"},
      {"bomb.tif", test::TiffBomb(8000, 8000), "8000 × 8000 pixels) needs about 2.4 GB"},
      {"bomb.png", test::PngBomb(4000, 4000), "4000 × 4000 pixels) needs about 672 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / c.name;
    test::WriteFile(path, c.bytes);
    // A room of 256 << 20 is 268,435,456 bytes (256 MiB), less than any of the needs in the cases
    // above.
    const auto [loaded, message] = LoadWithLittleRoom(path, std::int64_t{256} << 20);
    EXPECT_FALSE(loaded);
    // The refusal must come from the size estimate before decoding: the path, the pixel size and
    // the memory needed come first, then what the cap allows.
    EXPECT_THAT(message, ::testing::StartsWith(path.string() + " (" + c.need + " of memory to open; only "));
    EXPECT_THAT(message, ::testing::EndsWith(" can be had (the address-space limit)"));
  }
}

}  // namespace
}  // namespace tarsel
