/*
 * Tests the command-line parser and its helpers: the option table, the accepted extensions, input
 * collection from folders, patterns and single files, and the choice of an output target. Each
 * parse uses fresh CommandLineOptions and a captured console, and checks the return value, the
 * parsed fields and the exact text on standard error. The output stream must stay empty in every
 * case.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/command_line_mode.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// What a run says: on standard error (`text`), nothing on standard output.
struct CapturedConsole {
  std::ostringstream out, text;
  Console console{out, &text};
};

// result is ParseCommandLine's return value (0 accepted, 1 refused); the other fields are the
// options expected after the parse.
struct ParseCase {
  std::vector<std::string> args;
  int result;
  bool argumentsHandled;
  bool interfaceMode;
  float effectDepth;
  int resolutionClass;
  bool masked;
  std::string message;
};

TEST(CommandLine, OptionsTable) {
  // Depth is read as a percent with the fraction dropped and clamped to 0 to 1: "50" gives 0.5,
  // "37.5" gives 0.37, "250" gives 1.0, "-20" and "abc" give 0. Only "2" is accepted for "-h"
  // here; "4" or a missing value returns 1. A bare argument or "-?" leaves argumentsHandled false,
  // and "-i" turns interfaceMode off.
  const ParseCase cases[] = {
      {{"tarsel"}, 0, true, true, 1.0f, 0, false, ""},
      {{"tarsel", "photo.jpg"}, 0, false, true, 1.0f, 0, false, ""},
      {{"tarsel", "-?", "-d", "50"}, 0, false, true, 1.0f, 0, false, ""},
      {{"tarsel", "-d", "50"}, 0, true, true, 0.5f, 0, false, ""},
      {{"tarsel", "-depth", "abc"}, 0, true, true, 0.0f, 0, false, ""},
      {{"tarsel", "-d", "37.5"}, 0, true, true, 0.37f, 0, false, ""},
      {{"tarsel", "-d", "250"}, 0, true, true, 1.0f, 0, false, ""},
      {{"tarsel", "-d", "-20"}, 0, true, true, 0.0f, 0, false, ""},
      {{"tarsel", "-h", "2"}, 0, true, true, 1.0f, 2, false, ""},
      {{"tarsel", "-highresolution", "4"}, 1, true, true, 1.0f, 0, false,
       "Command Line Error: Invalid resolution value: 4\n"},
      {{"tarsel", "-h"}, 1, true, true, 1.0f, 0, false, "Command Line Error: Missing resolution value\n"},
      {{"tarsel", "-m", "yellow"}, 0, true, true, 1.0f, 0, true, ""},
      {{"tarsel", "-masked", "Y"}, 0, true, true, 1.0f, 0, false, ""},
      {{"tarsel", "-o"}, 0, true, true, 1.0f, 0, false, ""},
      {{"tarsel", "x", "input"}, 0, false, true, 1.0f, 0, false, ""},
      // A mistyped option is named, not passed over with its value unused.
      {{"tarsel", "-dpeth", "30", "-i", "photo.jpg"}, 1, false, true, 1.0f, 0, false,
       "Command Line Error: Unknown option: -dpeth\n"},
      {{"tarsel", "-Input", "x"}, 1, false, true, 1.0f, 0, false, "Command Line Error: Unknown option: -Input\n"},
      {{"tarsel", "-d", "50", "-"}, 1, true, true, 0.5f, 0, false, "Command Line Error: Unknown option: -\n"},
      {{"tarsel", "-i"}, 1, true, false, 1.0f, 0, false, "Command Line Error: Missing input value\n"},
      // As a script passes an unset variable: not the working folder's photos.
      {{"tarsel", "-i", "", "-o", "out/"}, 1, true, false, 1.0f, 0, false, "Command Line Error: Missing input value\n"},
  };
  // Each case gets new options and a new console, so no state carries from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CapturedConsole captured;
    CommandLineOptions options;
    EXPECT_EQ(ParseCommandLine(c.args, options, captured.console), c.result);
    EXPECT_EQ(options.argumentsHandled, c.argumentsHandled);
    EXPECT_EQ(options.interfaceMode, c.interfaceMode);
    EXPECT_FLOAT_EQ(options.effectDepth, c.effectDepth);
    EXPECT_EQ(options.resolutionClass, c.resolutionClass);
    EXPECT_EQ(options.masked, c.masked);
    EXPECT_EQ(captured.text.str(), c.message);
    EXPECT_EQ(captured.out.str(), "");
  }
}

TEST(CommandLine, AcceptedExtensionsAreExactLowerCase) {
  // Matching is exact and case-sensitive: no leading dot, upper case or a trailing space each
  // fail.
  for (const char* e : {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"}) EXPECT_TRUE(IsAcceptedImageExtension(e)) << e;
  for (const char* e : {".JPG", ".gif", "jpg", "", ".tif "}) EXPECT_FALSE(IsAcceptedImageExtension(e)) << e;
  // Lower-casing before the check lets files such as "IMG_1.JPG" be accepted.
  EXPECT_EQ(LowerCaseExtension("/a/IMG_1.JPG"), ".jpg");
}

TEST(CommandLine, FolderInputCollectsPhotosOnlySorted) {
  test::ScratchFolder folder("photos");
  // a.JPG is kept through its lower-cased extension; c.gif and notes.txt are dropped.
  for (const char* name : {"b.png", "a.JPG", "c.gif", "notes.txt"}) test::WriteFile(folder / name, "x");
  fs::create_directory(folder / "sub.jpg");  // a folder named like a photo is no photo
  CapturedConsole captured;
  CommandLineOptions options;
  ASSERT_EQ(ParseCommandLine({"tarsel", "-input", folder.path().string()}, options, captured.console), 0);
  EXPECT_FALSE(options.interfaceMode);
  ASSERT_EQ(options.inputFiles.size(), 2u);
  // The inputs are sorted by name.
  EXPECT_EQ(options.inputFiles[0].filename(), "a.JPG");
  EXPECT_EQ(options.inputFiles[1].filename(), "b.png");
}

TEST(CommandLine, PatternFiltersByExtension) {
  test::ScratchFolder folder("pattern");
  for (const char* name : {"a.jpg", "b.PNG", "c.png"}) test::WriteFile(folder / name, "x");
  CapturedConsole captured;
  CommandLineOptions options;
  // "*.PNG" matches both b.PNG and c.png, so the pattern's extension is compared regardless of
  // case; inputPath becomes the pattern's folder.
  ASSERT_EQ(ParseCommandLine({"tarsel", "-i", (folder / "*.PNG").string()}, options, captured.console), 0);
  EXPECT_EQ(options.inputPath, folder.path());
  EXPECT_EQ(options.inputFiles.size(), 2u);

  CommandLineOptions gif;
  // A pattern matching nothing is refused with result 1, the same as an empty folder.
  EXPECT_EQ(ParseCommandLine({"tarsel", "-i", (folder / "*.gif").string()}, gif, captured.console), 1);
  EXPECT_NE(captured.text.str().find("No files found in the folder\n"), std::string::npos);
}

// Each reason a folder cannot be listed is its own; only a missing one
// "doesn't exist".
TEST(CommandLine, AFolderThatCannotBeListedIsRefusedWithItsReason) {
  test::ScratchFolder folder("unlisted");
  test::WriteFile(folder / "notes", "not a folder");
  // A link to itself, so listing it fails with a loop error rather than "doesn't exist".
  fs::create_symlink(folder / "loop", folder / "loop");
  struct Case {
    std::string input, says;
  } cases[] = {
      {"/no/such/dir", "Folder \"/no/such/dir\" doesn't exist"},
      {"/etc/passwd", "Folder \"/etc/passwd\" cannot be read: Not a directory"},
      {(folder / "notes").string(), "Folder \"" + (folder / "notes").string() + "\" cannot be read: Not a directory"},
      {(folder / "loop").string(),
       "Folder \"" + (folder / "loop").string() + "\" cannot be read: Too many levels of symbolic links"},
      {(folder / "loop" / "*.jpg").string(),
       "Folder \"" + (folder / "loop").string() + "\" cannot be read: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    CapturedConsole captured;
    CommandLineOptions options;
    EXPECT_EQ(ParseCommandLine({"tarsel", "-input", c.input}, options, captured.console), 1) << c.input;
    // The whole message is compared, so only the expected error line may be printed.
    EXPECT_EQ(captured.text.str(), "Command Line Error: " + c.says + "\n");
  }
}

// A photo named on its own is refused before anything happens when the run
// could not take it, and the reason names the file.
TEST(CommandLine, ASingleFileTheRunCannotTakeIsRefused) {
  test::ScratchFolder folder("single");
  test::WriteTestPhoto(folder / "photo.jpg", test::TestPhoto());
  fs::copy_file(folder / "photo.jpg", folder / "photo.jpg.bak");
  fs::copy_file(folder / "photo.jpg", folder / "photo.txt");
  // a.gif is refused for its content rather than its extension, while photo.jpg.bak and photo.txt,
  // which hold JPEG bytes, are refused for their extensions.
  test::WriteFile(folder / "a.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
  test::WriteFile(folder / "junk.jpg", "not a photo");
  struct Case {
    std::string name;
    std::string says;
  } cases[] = {
      {"a.gif", " is not a JPEG, PNG, TIFF or BMP photo"},
      {"junk.jpg", " is not a JPEG, PNG, TIFF or BMP photo"},
      {"photo.jpg.bak", ": the extension .bak is not one of .jpg, .jpeg, .png, .bmp, .tif, .tiff"},
      {"photo.txt", ": the extension .txt is not one of .jpg, .jpeg, .png, .bmp, .tif, .tiff"},
      {"x.gif", ": No such file or directory"},
      {"missing.jpg", ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole captured;
    CommandLineOptions options;
    EXPECT_EQ(ParseCommandLine({"tarsel", "-input", (folder / c.name).string()}, options, captured.console), 1);
    // A refused file leaves no inputs behind.
    EXPECT_TRUE(options.inputFiles.empty());
    const std::string said = captured.text.str();
    EXPECT_TRUE(said.starts_with("Load Image Error: ")) << said;
    EXPECT_NE(said.find((folder / c.name).string() + c.says + "\n"), std::string::npos) << said;
    }
  CapturedConsole captured;
  CommandLineOptions options;
  // A valid photo named on its own is taken as the only input, with no message.
  EXPECT_EQ(ParseCommandLine({"tarsel", "-input", (folder / "photo.jpg").string()}, options, captured.console), 0);
  EXPECT_EQ(options.inputFiles, std::vector<fs::path>{folder / "photo.jpg"});
  EXPECT_EQ(captured.text.str(), "");
}

TEST(CommandLine, OutputTargets) {
  struct Case {
    fs::path input, output;
    // The flag is passed in and not checked on disk, so these paths need not exist.
    bool namesFolder;  // the output path is an existing folder
    fs::path file, folder;
  } cases[] = {
      {"/photos/IMG_1.JPG", "", false, "/photos/Retouched/IMG_1_retouched.JPG", "/photos/Retouched"},
      {"a.jpg", "", false, "Retouched/a_retouched.jpg", "Retouched"},
      {"/photos/a.jpg", "/out/", false, "/out/a.jpg", "/out/"},
      {"/photos/a.jpg", "/out", true, "/out/a.jpg", "/out"},
      {"/photos/a.jpg", "/out/result.jpg", false, "/out/result.jpg", "/out"},
      {"/photos/a.jpg", "result.jpg", false, "result.jpg", ""},
  };
  // With no output, the result goes to "Retouched" beside the photo. A trailing separator, or
  // namesFolder, keeps the input's name inside that folder. Any other output is the file itself,
  // with its parent as the folder, which is "" for a bare name.
  for (const auto& c : cases) {
    const OutputTarget target = DecideOutputTarget(c.input, c.output, c.namesFolder);
    EXPECT_EQ(target.file, c.file) << c.input << " " << c.output;
    EXPECT_EQ(target.folder, c.folder) << c.input << " " << c.output;
  }
}

}  // namespace
}  // namespace tarsel
