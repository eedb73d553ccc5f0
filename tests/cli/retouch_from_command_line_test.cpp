// The program as a user runs it: `tarsel -input <folder>` with the inference
// library and models it was built with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/exit_codes.h"
#include "test_support/child_process.h"
#include "test_support/crafted_photos.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

using test::PhotoLayout;
using test::TestPhoto;

test::ChildResult RunTarsel(std::vector<std::string> args) {
  args.insert(args.begin(), (test::BinaryFolder() / "tarsel").string());
  test::ChildOptions options;
  options.errorsApart = true;
  return test::RunChild(args, options);
}

// Lossless formats come back exactly; JPEG is encoded again.
int ToleranceFor(FREE_IMAGE_FORMAT format) { return format == FIF_JPEG ? 6 : 0; }

TEST(RetouchFromCommandLine, EveryPhotoOfAFolderIsRetouchedWithItsMetadataAndNeverBrightened) {
  test::ScratchFolder folder("retouch");
  const std::vector<test::CorpusPhoto> corpus = test::SavingCorpus();
  for (const auto& c : corpus) test::WriteTestPhoto(folder / c.name, c.photo);

  const test::ChildResult run = RunTarsel({"-input", folder.path().string()});
  ASSERT_EQ(run.exitCode, kExitOk) << run.output << run.errors;
  // Warnings on standard error; standard output holds the File and Size
  // lines only.
  EXPECT_EQ(run.errors, "Command Line Warning: Output path is missing\n");
  for (std::size_t start = 0, end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.output.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("File: ") || line.starts_with("Size: ")) << line;
  }

  for (const auto& c : corpus) {
    SCOPED_TRACE(c.name);
    const fs::path input = folder / c.name;
    const fs::path output = folder / "Retouched" / (input.stem().string() + "_retouched" + input.extension().string());
    EXPECT_NE(run.output.find("File: " + input.string() + "\n"), std::string::npos);
    const test::SavedPhoto before = test::ReadSavedPhoto(input);
    const test::SavedPhoto after = test::ReadSavedPhoto(output);
    test::ExpectSavedCopyOf(c, after);
    // A darken blend under a full mask: no colour gets brighter.
    const int tolerance = ToleranceFor(c.photo.format);
    for (int q = 0; q < 4; ++q) {
      EXPECT_LE(after.quadrants[q].r, before.quadrants[q].r + tolerance) << q;
      EXPECT_LE(after.quadrants[q].g, before.quadrants[q].g + tolerance) << q;
      EXPECT_LE(after.quadrants[q].b, before.quadrants[q].b + tolerance) << q;
      EXPECT_EQ(after.alphas[q], before.alphas[q]) << q;
    }
  }
}

// Skin-toned picture with one-pixel white specks, which the network pulls
// down to the skin around them.
constexpr int kSide = 96, kSpeckStep = 12;
constexpr BYTE kSkin[3] = {210, 160, 130};

bool IsSpeck(int x, int y) { return x % kSpeckStep == 6 && y % kSpeckStep == 6; }

void WriteSpeckledSkin(const fs::path& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < kSide; ++x) {
      const bool speck = IsSpeck(x, y);
      row[3 * x + FI_RGBA_RED] = speck ? 255 : kSkin[0];
      row[3 * x + FI_RGBA_GREEN] = speck ? 255 : kSkin[1];
      row[3 * x + FI_RGBA_BLUE] = speck ? 255 : kSkin[2];
    }
  }
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
  FreeImage_Unload(bitmap);
}

TEST(RetouchFromCommandLine, SpecksOnSkinAreDarkenedAndNothingIsBrightened) {
  test::ScratchFolder folder("skin");
  WriteSpeckledSkin(folder / "skin.png");
  for (const char* depth : {"100", "40"}) {
    SCOPED_TRACE(std::string("depth ") + depth);
    const fs::path output = folder / (std::string("skin_") + depth + ".png");
    const test::ChildResult run = RunTarsel({"-input", (folder / "skin.png").string(), "-o", output.string(), "-d", depth});
    ASSERT_EQ(run.exitCode, kExitOk) << run.output;
    FIBITMAP* before = FreeImage_Load(FIF_PNG, (folder / "skin.png").c_str(), 0);
    FIBITMAP* after = FreeImage_Load(FIF_PNG, output.c_str(), 0);
    ASSERT_NE(after, nullptr);
    const int stride = static_cast<int>(FreeImage_GetBPP(after)) / 8;
    int brightened = 0, speckDarkening = 255;
    for (int y = 0; y < kSide; ++y) {
      const BYTE* in = FreeImage_GetScanLine(before, y);
      const BYTE* out = FreeImage_GetScanLine(after, y);
      for (int x = 0; x < kSide; ++x) {
        for (int k : {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE}) {
          const int change = in[3 * x + k] - out[stride * x + k];
          if (change < 0) ++brightened;
          if (IsSpeck(x, y)) speckDarkening = std::min(speckDarkening, change);
        }
      }
    }
    EXPECT_EQ(brightened, 0);
    // Full depth takes a speck down to the skin (255 to 210 in red, the
    // smallest step); 40 % depth takes it 40 % of the way.
    if (std::string(depth) == "100") {
      EXPECT_GE(speckDarkening, 40);
    } else {
      EXPECT_NEAR(speckDarkening, 18, 4);
    }
    FreeImage_Unload(before);
    FreeImage_Unload(after);
  }
}

// A server without a display, without OpenGL, or whose OpenCL loader finds
// no platform still retouches from the command line; the inference library
// then runs on the processor and the missing devices are only reported.
TEST(RetouchFromCommandLine, RunsOnAMachineWithoutDisplayOpenGlOrOpenClPlatform) {
  test::ScratchFolder folder("headless");
  test::WriteTestPhoto(folder / "a.png", TestPhoto(FIF_PNG));
  fs::create_directories(folder / "no-vendors");
  // An unusable libGL.so.1 found first stands for a machine without one: a
  // program that needed it at start would not start at all.
  fs::create_directories(folder / "broken-gl");
  test::WriteFile(folder / "broken-gl" / "libGL.so.1", "not a library");
  struct Case {
    std::string machine;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> unset;
  };
  const Case cases[] = {
      {"no display", {}, {"DISPLAY", "WAYLAND_DISPLAY"}},
      {"no OpenGL", {{"LD_LIBRARY_PATH", (folder / "broken-gl").string()}}, {}},
      {"no OpenCL platform", {{"OCL_ICD_VENDORS", (folder / "no-vendors").string()}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    const fs::path output = folder / (c.machine + ".png");
    test::ChildOptions options;
    options.environment = c.environment;
    options.unset = c.unset;
    options.captureErrors = true;
    const test::ChildResult run = test::RunChild(
        {(test::BinaryFolder() / "tarsel").string(), "-input", (folder / "a.png").string(), "-o", output.string()},
        options);
    EXPECT_EQ(run.exitCode, kExitOk) << run.output;
    EXPECT_TRUE(fs::exists(output)) << run.output;
    const bool devicesMissing = run.output.find("No OpenCL devices found") != std::string::npos;
    EXPECT_EQ(devicesMissing, c.machine == "no OpenCL platform") << run.output;
  }
}

// A script that starts the program from a pipeline leaves its standard input
// open; the wait for a key is for a person at a terminal only.
TEST(RetouchFromCommandLine, ARefusalDoesNotWaitForAKeyOnAScriptsInput) {
  test::ScratchFolder folder("script");
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"-h", "9"}, kExitCommandLineRefused},
      {{"-input", (folder / "nowhere").string()}, kExitCommandLineRefused},
      {{(folder / "nothing.jpg").string()}, kExitPhotoFailed},  // "Image file not found!"
  };
  for (const auto& [args, exitCode] : cases) {
    std::vector<std::string> argv{(test::BinaryFolder() / "tarsel").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildOptions options;
    options.holdInput = true;
    options.timeout = std::chrono::seconds(60);
    // Built with the leak checker, a run that left its engine allocated
    // would end with an exit code of the checker's own.
    const test::ChildResult run = test::RunChild(argv, options);
    EXPECT_EQ(run.exitCode, exitCode) << args.front() << ": " << run.output;
  }
}

TEST(RetouchFromCommandLine, FailuresEndWithTheirExitCodes) {
  test::ScratchFolder folder("failing");
  test::WriteTestPhoto(folder / "a.jpg", TestPhoto());
  test::WriteFile(folder / "broken.png", "not a png");
  EXPECT_EQ(
      RunTarsel({"-input", (folder / "broken.png").string(), "-o", (folder / "x.png").string()}).exitCode,
      kExitCommandLineRefused);
  EXPECT_EQ(RunTarsel({"-input", (folder / "a.jpg").string(), "-o", (folder / "a.gif").string()}).exitCode,
            kExitPhotoFailed);
  EXPECT_FALSE(fs::exists(folder / "x.png"));
  EXPECT_FALSE(fs::exists(folder / "a.gif"));
}

// What a copy cannot hold is told, and the rest of it is written: a JPEG's
// profile that libpng's writer refuses, in a PNG copy.
TEST(RetouchFromCommandLine, AProfileThatAPngCopyCannotCarryIsToldAndLeftOut) {
  test::ScratchFolder folder("png-profile");
  TestPhoto photo;
  const std::string profile = test::ProfileWithWhiteOtherThanD50();
  photo.iccProfile.assign(profile.begin(), profile.end());
  test::WriteTestPhoto(folder / "a.jpg", photo);
  const test::ChildResult run =
      RunTarsel({"-input", (folder / "a.jpg").string(), "-o", (folder / "a.png").string()});
  EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
  EXPECT_NE(run.errors.find("Saving Image Error: The colour profile of " + (folder / "a.jpg").string() +
                            " was left out of its PNG copy: libpng would not write it into a PNG (PCS illuminant is "
                            "not D50)\n"),
            std::string::npos)
      << run.errors;
  ASSERT_TRUE(fs::exists(folder / "a.png"));
  EXPECT_TRUE(test::ReadSavedPhoto(folder / "a.png").iccProfile.empty());
}

// A photo too small for the network is told in plain words, and the run goes
// on with the next photo.
TEST(RetouchFromCommandLine, APhotoTooSmallToRetouchIsToldAndSkipped) {
  test::ScratchFolder folder("tiny");
  fs::create_directories(folder / "in");
  test::WriteTestPhoto(folder / "in" / "a.jpg", TestPhoto());
  test::WriteTestPhoto(folder / "in" / "tiny.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 3, 4));
  const fs::path out = folder / "out";
  test::ChildOptions options;
  options.captureErrors = true;
  const test::ChildResult run = test::RunChild(
      {(test::BinaryFolder() / "tarsel").string(), "-input", (folder / "in").string(), "-o", out.string() + "/"},
      options);
  EXPECT_EQ(run.exitCode, kExitPhotoFailed) << run.output;
  EXPECT_NE(run.output.find("Load Image Error: The photo tiny.png is too small to retouch (4 × 4 pixels or less)\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("UpdateImage failed"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(out / "a.jpg"));
  EXPECT_FALSE(fs::exists(out / "tiny.png"));
}

// Runs that were to open the window but cannot end at once, with a reason on
// standard error (where messages go without a display) and their exit code.
TEST(OpeningTheWindow, FailuresSayWhyAndEndWithTheirExitCodes) {
  test::ScratchFolder folder("window");
  test::WriteTestPhoto(folder / "a.png", TestPhoto(FIF_PNG));
  test::WriteFile(folder / "broken.jpg", "\xff\xd8\xff\xe0 not a whole JPEG");
  test::WriteTestPhoto(folder / "tiny.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 3, 4));
  struct Case {
    std::string name;
    std::string photo;
    int exitCode;
    std::string said;
    std::string headline = "";  // over the argument list
  };
  const Case cases[] = {
      {"no display", (folder / "a.png").string(), kExitUnexpectedError,
       "Tarsel cannot open its window (video): no display was found"},
      // The photo is tried before any window; the argument list stays on
      // standard output.
      {"unreadable photo", (folder / "broken.jpg").string(), kExitPhotoFailed, "Load Image Error: ",
       "Image file could not be opened!"},
      {"missing photo", (folder / "nothing.jpg").string(), kExitPhotoFailed, "Load Image Error: ",
       "Image file not found!"},
      // Refused as an open in the window refuses it, not shown unretouchable.
      {"too small to retouch", (folder / "tiny.png").string(), kExitPhotoFailed,
       "Load Image Error: The photo tiny.png is too small to retouch (4 × 4 pixels or less)",
       "Image file could not be opened!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ChildOptions options;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.captureErrors = true;
    options.holdInput = true;
    options.timeout = std::chrono::seconds(60);
    const test::ChildResult run = test::RunChild({(test::BinaryFolder() / "tarsel").string(), c.photo}, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    if (c.exitCode == kExitPhotoFailed) {
      EXPECT_NE(run.output.find(c.headline + "\nArguments:\n1 - " + c.photo + "\n"), std::string::npos)
          << run.output;
    }
  }
}

}  // namespace
}  // namespace tarsel
