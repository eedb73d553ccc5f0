/*
 * Tests the command-line run from start to finish. Each test builds photos in a scratch folder and
 * runs the application through CliRun, which uses a copy engine that records its own destruction.
 * The test then compares the exit code, the console output, the captured standard output and the
 * files left on disk. The cases cover messages and exit codes, distinct names for results that
 * would collide, formats and metadata kept on save, a failed save leaving its target intact, and
 * refusal to write over a source photo.
 */
#include "app/command_line_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <sstream>

#include "app/application.h"
#include "app/exit_codes.h"
#include "test_support/file_size_limit.h"
#include "test_support/photo_copy_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

using test::PhotoLayout;
using test::TestPhoto;

// Sets the caller's flag in its destructor, so CliRun can check that the application released the
// engine it was handed.
class TrackedEngine : public test::PhotoCopyEngine {
 public:
  explicit TrackedEngine(bool& destroyed) : destroyed_(destroyed) {}
  ~TrackedEngine() override { destroyed_ = true; }

 private:
  // Refers to a local in CliRun's constructor, so the engine has to be destroyed before that
  // constructor returns; the check after the run asserts exactly that.
  bool& destroyed_;
};

// One run of the program over a command line, with its console captured.
struct CliRun {
  // modelsLoad is copied onto the engine; the "model that does not load" case passes false and
  // expects kExitInferenceUnavailable with "model missing" on standard error.
  explicit CliRun(std::vector<std::string> args, bool modelsLoad = true) {
    bool destroyed = false;
    // Allocated with new and wrapped in OwnedEngine, so the run owns it; CliRun never deletes it.
    auto* engine = new TrackedEngine(destroyed);
    engine->modelsLoad = modelsLoad;
    // Put in as the program name so that each case lists only its options.
    args.insert(args.begin(), "tarsel");
    ::testing::internal::CaptureStdout();
    exitCode = RunApplicationWith(OwnedEngine(engine), args, console);
    saveLines = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(destroyed);  // on every way out of the run
  }
  std::ostringstream out, err;
  // Built from out and err, which are declared above it and so are initialised first; reordering
  // these members would hand Console unconstructed streams.
  Console console{out, &err};
  int exitCode = 0;
  std::string saveLines;  // what the save steps wrote to standard output
};

// Wraps the path in double quotes the way the program's messages print it, with no escaping.
std::string Quoted(const fs::path& path) { return '"' + path.string() + '"'; }

// Writes the most significant byte first, as PNG stores lengths and CRCs; 12 becomes the bytes 00
// 00 00 0C.
std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// Builds a PNG chunk as length, type, data, CRC; the length counts only the data, and the CRC
// covers the type and data but not the length.
std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string checked = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(checked.data()), static_cast<uInt>(checked.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + checked + BigEndian32(static_cast<std::uint32_t>(crc));
}

TEST(CommandLineMode, MessagesAndExitCodes) {
  test::ScratchFolder folder("cli");
  const fs::path photos = folder / "photos", empty = folder / "empty";
  fs::create_directories(photos);
  fs::create_directories(empty);
  test::WriteTestPhoto(photos / "a.jpg", TestPhoto());
  test::WriteTestPhoto(photos / "b.png", TestPhoto(FIF_PNG));
  test::WriteFile(folder / "junk.jpg", "not a photo");
  // A PNG whose header reads but whose pixels do not: it passes the checks
  // before the run and fails only when it is loaded.
  test::WriteTestPhoto(folder / "headless.png", TestPhoto(FIF_PNG));
  // Keeps 33 bytes, the 8-byte signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4
  // CRC). The header therefore still parses, and is followed by an IDAT chunk whose data zlib
  // cannot inflate and an IEND chunk.
  test::WriteFile(folder / "headless.png",
                  test::ReadFile(folder / "headless.png").substr(0, 33) + PngChunk("IDAT", "not deflated") +
                      PngChunk("IEND", ""));
  test::WriteTestPhoto(folder / "cut.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 256, 128));
  const std::string whole = test::ReadFile(folder / "cut.jpg");
  // Keeps only the first half of the JPEG, so the file opens but its image data ends early.
  test::WriteFile(folder / "cut.jpg", whole.substr(0, whole.size() / 2));
  const fs::path a = photos / "a.jpg";
  // A named pipe with a photo's extension checks that the save refuses an output that is not a
  // regular file; mkfifo returns 0 on success.
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);

  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool modelsLoad;
    int exitCode;
    std::string out;  // standard output starts with this
    std::string err;  // standard error holds this
  } cases[] = {
      {"folder, default output", {"-input", photos.string()}, true, kExitOk, "",
       "Command Line Warning: Output path is missing\n"},
      {"no input", {"-input"}, true, kExitCommandLineRefused, "", "Command Line Error: Missing input value\n"},
      {"missing folder", {"-i", (folder / "nowhere").string()}, true, kExitCommandLineRefused, "",
       "Command Line Error: Folder " + Quoted(folder / "nowhere") + " doesn't exist\n"},
      {"empty folder", {"-i", empty.string()}, true, kExitCommandLineRefused, "",
       "Command Line Error: No files found in the folder\n"},
      {"bad resolution", {"-i", a.string(), "-h", "7"}, true, kExitCommandLineRefused, "",
       "Command Line Error: Invalid resolution value: 7\n"},
      {"file that is no photo", {"-i", (folder / "junk.jpg").string(), "-o", (folder / "out.jpg").string()}, true,
       kExitCommandLineRefused, "",
       "Load Image Error: " + (folder / "junk.jpg").string() + " is not a JPEG, PNG, TIFF or BMP photo\n"},
      {"photo that does not load", {"-i", (folder / "headless.png").string(), "-o", (folder / "out.png").string()},
       true, kExitPhotoFailed, "",
       "Command Line Error: Error loading the image " + Quoted(folder / "headless.png") + "\nLoad Image Error: "},
      // Opened and saved as the design asks, but the user learns of the damage.
      {"photo cut short", {"-i", (folder / "cut.jpg").string(), "-o", (folder / "cut_out.jpg").string()}, true,
       kExitOk, "", "Load Image Error: The photo " + (folder / "cut.jpg").string() + " is damaged"},
      {"output folder that cannot be made", {"-i", a.string(), "-o", (folder / "no" / "deeper/").string()}, true,
       kExitOutputFolderFailed, "",
       "Command Line Error: Error creating output path " + Quoted(folder / "no" / "deeper/") +
           ": No such file or directory\n"},
      // A file in the folder's place, or on the way to it, is named as such.
      {"output folder that is a file", {"-i", a.string(), "-o", (folder / "junk.jpg/").string()}, true,
       kExitOutputFolderFailed, "",
       "Command Line Error: Error creating output path " + Quoted(folder / "junk.jpg/") + ": Not a directory\n"},
      {"output folder inside a file", {"-i", a.string(), "-o", (folder / "junk.jpg" / "out/").string()}, true,
       kExitOutputFolderFailed, "",
       "Command Line Error: Error creating output path " + Quoted(folder / "junk.jpg" / "out/") +
           ": Not a directory\n"},
      {"new output folder", {"-i", a.string(), "-o", (folder / "made/").string()}, true, kExitOk,
       "Output path doesn't exists, creating output path " + Quoted(folder / "made/") + "\n", ""},
      {"existing output folder named without a separator",
       {"-i", (photos / "b.png").string(), "-o", (folder / "made").string()}, true, kExitOk, "", ""},
      {"several photos into one file", {"-i", photos.string(), "-o", (folder / "one.jpg").string()}, true,
       kExitCommandLineRefused, "",
       "Command Line Error: Output path " + Quoted(folder / "one.jpg") +
           " names one file, but there are 2 input photos: name a folder instead\n"},
      {"FIFO as the output", {"-i", a.string(), "-o", (folder / "fifo.jpg").string()}, true, kExitPhotoFailed, "",
       "Saving Image Error: The output " + (folder / "fifo.jpg").string() + " is not a regular file\n"},
      {"device as the output", {"-i", a.string(), "-o", "/dev/null"}, true, kExitPhotoFailed, "",
       "Saving Image Error: The output /dev/null is not a regular file\n"},
      {"format that cannot be written", {"-i", a.string(), "-o", (folder / "a.gif").string()}, true, kExitPhotoFailed,
       "", "Saving Image Error: Format is not supported\nImage not saved - Failed to prepare image for saving\n"},
      {"model that does not load", {"-i", a.string()}, false, kExitInferenceUnavailable, "",
       "Command Line Warning: Output path is missing\nLumevo Tarsel Error: model missing\n"},
  };
  // The cases run in order over one shared folder, and later cases depend on earlier ones:
  // "existing output folder named without a separator" writes into the "made" folder that "new
  // output folder" created.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun run(c.args, c.modelsLoad);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Standard output is compared whole, so a case with "" here must print nothing to it.
    EXPECT_EQ(run.out.str(), c.out);
    // An empty expectation means standard error must be empty; otherwise the expected text only
    // has to appear somewhere in it.
    if (c.err.empty()) {
      EXPECT_EQ(run.err.str(), "");
    } else {
      EXPECT_NE(run.err.str().find(c.err), std::string::npos) << run.err.str();
    }
  }
  // The default output from the first case: a "Retouched" folder beside the photos, with
  // "_retouched" put before each extension.
  EXPECT_TRUE(fs::exists(photos / "Retouched" / "a_retouched.jpg"));
  EXPECT_TRUE(fs::exists(photos / "Retouched" / "b_retouched.png"));
  // a.jpg comes from the "new output folder" case and b.png from the case after it, both keeping
  // their own names inside a named folder.
  EXPECT_TRUE(fs::exists(folder / "made" / "a.jpg"));
  EXPECT_TRUE(fs::exists(folder / "made" / "b.png"));
  EXPECT_TRUE(fs::exists(folder / "cut_out.jpg"));
  // Refused runs leave no output file behind.
  EXPECT_FALSE(fs::exists(folder / "a.gif"));
  EXPECT_FALSE(fs::exists(folder / "one.jpg"));
  // The pipe and the device are still what they were, not replaced by regular files.
  EXPECT_TRUE(fs::is_fifo(folder / "fifo.jpg"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Photos of one name from two folders, or one photo named twice, each get a
// result of their own: the batch's " (2)" goes before the extension.
TEST(CommandLineMode, TwoResultsOfOneRunNeverGetOneName) {
  test::ScratchFolder folder("one-name");
  const fs::path d1 = folder / "d1", d2 = folder / "d2";
  fs::create_directories(d1);
  fs::create_directories(d2);
  test::WriteTestPhoto(d1 / "a.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 64, 32));
  test::WriteTestPhoto(d2 / "a.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 96, 48));
  test::WriteTestPhoto(d2 / "A.JPG", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 32, 16));
  const fs::path out = folder / "out";

  // The trailing "/" makes the output a folder even though it does not exist yet.
  CliRun intoOneFolder({"-input", d1.string(), "-input", d2.string(), "-output", out.string() + "/"});
  ASSERT_EQ(intoOneFolder.exitCode, kExitOk) << intoOneFolder.err.str();
  // In the order of the run; names differing in case alone count as one.
  const std::pair<fs::path, int> results[] = {{out / "a.jpg", 64}, {out / "A (2).JPG", 32}, {out / "a (3).jpg", 96}};
  for (const auto& [result, width] : results) EXPECT_EQ(test::ReadSavedPhoto(result).width, width) << result;
  // Exactly three entries, so no extra or temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 3);

  // Into the folder of other photos of the run: a result never takes the
  // name of one of them, which it would replace before that photo is read;
  // that photo's own result, over itself, is refused as always.
  const std::string secondPhoto = test::ReadFile(d2 / "a.jpg");
  // Writing into d2: d1's a.jpg cannot take the name of d2's a.jpg, which is still unread, so it
  // becomes "a (2).jpg"; d2's a.jpg would land on itself and is refused.
  CliRun intoAPhotosFolder({"-input", d1.string(), "-input", d2.string(), "-output", d2.string() + "/"});
  EXPECT_EQ(intoAPhotosFolder.exitCode, kExitPhotoFailed) << intoAPhotosFolder.err.str();
  EXPECT_NE(intoAPhotosFolder.err.str().find("The output " + (d2 / "a.jpg").string() + " is the photo itself"),
            std::string::npos)
      << intoAPhotosFolder.err.str();
  // Compared with == so that a mismatch prints the message rather than the photo's bytes.
  EXPECT_TRUE(test::ReadFile(d2 / "a.jpg") == secondPhoto) << "a photo of the run was replaced";
  EXPECT_EQ(test::ReadSavedPhoto(d2 / "a (2).jpg").width, 64);
  // Three entries: the two photos and one new result.
  EXPECT_EQ(std::distance(fs::directory_iterator(d2), {}), 3);

  // The default folder beside the photo, named by two spellings.
  CliRun twice({"-input", (d1 / "a.jpg").string(), "-input", (d1 / "." / "a.jpg").string()});
  ASSERT_EQ(twice.exitCode, kExitOk) << twice.err.str();
  EXPECT_TRUE(fs::exists(d1 / "Retouched" / "a_retouched.jpg"));
  EXPECT_TRUE(fs::exists(d1 / "Retouched" / "a_retouched (2).jpg"));
}

TEST(CommandLineMode, EveryFormatIsSavedAsItCameWithItsMetadata) {
  test::ScratchFolder folder("corpus");
  const std::vector<test::CorpusPhoto> corpus = test::SavingCorpus();
  for (const auto& c : corpus) test::WriteTestPhoto(folder / c.name, c.photo);

  // Without -output the run warns and uses the default "Retouched" folder.
  CliRun run({"-input", folder.path().string()});
  ASSERT_EQ(run.exitCode, kExitOk) << run.err.str();
  EXPECT_EQ(run.err.str(), "Command Line Warning: Output path is missing\n");
  for (const auto& c : corpus) {
    SCOPED_TRACE(c.name);
    const fs::path input = folder / c.name;
    // For an input "x.tiff" this gives "Retouched/x_retouched.tiff"; the extension keeps its case.
    const fs::path output = folder / "Retouched" / (input.stem().string() + "_retouched" + input.extension().string());
    // Each save prints a "File: " line with the input path on standard output, which CliRun
    // captured.
    EXPECT_NE(run.saveLines.find("File: " + input.string() + "\n"), std::string::npos);
    test::ExpectSavedCopyOf(c, test::ReadSavedPhoto(output));
  }
}

TEST(CommandLineMode, AFailedSaveLeavesTheFileItWouldReplaceIntact) {
  test::ScratchFolder folder("intact");
  const fs::path photo = folder / "a.jpg", earlier = folder / "earlier.jpg";
  test::WriteTestPhoto(photo, TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 256, 256));
  fs::copy_file(photo, earlier);
  const std::string original = test::ReadFile(earlier);
  int exitCode = 0;
  std::string errors;
  {
    // Limits file size to 512 bytes while the run is in scope, so writing the 256 by 256 JPEG
    // fails; the results are copied out first so the checks run after the limit ends.
    test::ScopedFileSizeLimit fullDisk(512);
    CliRun run({"-input", photo.string(), "-output", earlier.string()});
    exitCode = run.exitCode;
    errors = run.err.str();
  }
  EXPECT_EQ(exitCode, kExitPhotoFailed);
  EXPECT_NE(errors.find("Cannot write " + earlier.string() + ": File too large\nImage not saved"), std::string::npos)
      << errors;
  // The file that the save would have replaced keeps its bytes, and the folder's two entries show
  // that no partial file was left beside it.
  EXPECT_EQ(test::ReadFile(earlier), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2);
}

TEST(CommandLineMode, TheSourcePhotoIsNeverWrittenOver) {
  test::ScratchFolder folder("source");
  const fs::path photos = folder / "photos", others = folder / "others";
  fs::create_directories(photos);
  fs::create_directories(others);
  const fs::path photo = photos / "a.png";
  test::WriteTestPhoto(photo, TestPhoto(FIF_PNG));
  test::WriteTestPhoto(others / "b.png", TestPhoto(FIF_PNG));
  // A symbolic link and a hard link give the same file two more names, both of which must be
  // recognised as the photo.
  fs::create_symlink(photo, folder / "link.png");
  fs::create_hard_link(photo, folder / "hard.png");
  const std::string original = test::ReadFile(photo);
  // A path relative to the working folder gives another spelling of the same file.
  const fs::path relative = fs::relative(photo, fs::current_path());

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<fs::path> refused;  // the outputs reported as the photo itself
  } cases[] = {
      {"the same path", {"-i", photo.string(), "-o", photo.string()}, {photo}},
      {"by another spelling", {"-i", relative.string(), "-o", (photos / "." / "a.png").string()},
       {photos / "." / "a.png"}},
      {"through a symbolic link", {"-i", photo.string(), "-o", (folder / "link.png").string()}, {folder / "link.png"}},
      {"through a hard link", {"-i", photo.string(), "-o", (folder / "hard.png").string()}, {folder / "hard.png"}},
      {"into the photo's own folder", {"-i", photo.string(), "-o", photos.string()}, {photos / "a.png"}},
      // Only the photo that would be replaced is skipped; the run goes on.
      {"with another photo", {"-i", photos.string(), "-i", others.string(), "-o", (photos.string() + "/")},
       {photos / "a.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case copies b.png into the photos folder, so it is removed before each case; the
    // check below asserts that only that case creates it.
    fs::remove(photos / "b.png");
    CliRun run(c.args);
    EXPECT_EQ(run.exitCode, kExitPhotoFailed);
    for (const fs::path& output : c.refused) {
      EXPECT_NE(run.err.str().find("Saving Image Error: The output " + output.string() + " is the photo itself"),
                std::string::npos)
          << run.err.str();
    }
    EXPECT_EQ(test::ReadFile(photo), original);
    EXPECT_EQ(fs::exists(photos / "b.png"), c.name == "with another photo");
  }
  // The photos and others folders plus the two links: no output was left at the top level.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 4);  // nothing left beside the photos
}

}  // namespace
}  // namespace tarsel
