// Files dropped on the window, as the drop handler receives them: several
// (or any while a batch is listed) join the batch, one is opened, one
// ending exactly in "json" is applied as the settings text.
#include "engine/dropped_files.h"

#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Records every path handed to OpenImage before the real open runs, so a test can tell an opened
// drop from a listed one. RefreshView draws nothing and LoadThumbnail reports success without
// decoding, so batch previews finish without doing real work.
class DropEngine : public PhotoEngine {
 public:
  DropEngine() {
    standalone = true;
    // Binds the settings key Alpha1 to effectStrength. A settings text that is applied then shows
    // as a changed strength: 0.25 in the JSON gives 0.25 here, while the engine starts at 1.0.
    productDescriptor.parameters.push_back({"Alpha1", 0, kLayerFloat, &effectStrength, 100.0f});
  }
  void OpenImage(const fs::path& path) override {
    opened.push_back(path);
    PhotoEngine::OpenImage(path);
  }
  void RefreshView() override {}
  bool LoadThumbnail(BatchImage&, int) override { return true; }
  Paths opened;
};

class DroppedFiles : public ::testing::Test {
 protected:
  fs::path Photo(const std::string& name) {
    test::WriteTestPhoto(folder / name, test::TestPhoto(FIF_PNG));
    return folder / name;
  }
  fs::path Text(const std::string& name, const std::string& text) {
    test::WriteFile(folder / name, text);
    return folder / name;
  }
  // Reads the batch through a snapshot, in queue order, so the comparisons also check the order of
  // the drop.
  Paths Listed() {
    Paths paths;
    for (const auto& entry : engine.batchQueue.Snapshot()) paths.push_back(entry->path);
    return paths;
  }
  // The thumbnails' thread has run over the list.
  void FinishPreviews() { engine.batchQueue.JoinPreviewThread(); }

  test::ScratchFolder folder{"drop"};
  DropEngine engine;
};

// With three files, the settings file is listed rather than applied, so the strength stays 1.0.
// The preview thread is started by the drop and must be joined before the batch state is read.
TEST_F(DroppedFiles, SeveralFilesJoinTheBatchInTheirOrder) {
  const fs::path b = Photo("b.png"), a = Photo("a.png");
  const fs::path settings = Text("settings.json", R"({"Alpha1":0.25})");
  OnDropFiles(engine, {b, a, settings});
  EXPECT_EQ(Listed(), (Paths{b, a, settings}));  // a settings file among others is an entry like the others
  EXPECT_TRUE(engine.batchQueue.previewThread.joinable());
  FinishPreviews();
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kListed);
  EXPECT_TRUE(engine.opened.empty());
  EXPECT_FLOAT_EQ(engine.effectStrength, 1.0f);
}

TEST_F(DroppedFiles, OnePhotoIsOpenedUnlessABatchIsListed) {
  const fs::path photo = Photo("one.png");
  OnDropFiles(engine, {photo});
  EXPECT_EQ(engine.opened, Paths{photo});
  EXPECT_EQ(engine.currentPath.Get(), photo);
  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_FALSE(engine.batchQueue.previewThread.joinable());

  // Once a batch is marked kListed, a single dropped photo joins it instead of being opened.
  // Dropping a path that is already listed adds no duplicate, so the list stays at two and only
  // the first photo was ever opened.
  const fs::path listed = Photo("listed.png"), another = Photo("another.png");
  engine.AddBatchFile(listed);
  engine.batchQueue.state = BatchState::kListed;
  OnDropFiles(engine, {another});
  OnDropFiles(engine, {listed});  // already listed: nothing new
  FinishPreviews();
  EXPECT_EQ(Listed(), (Paths{listed, another}));
  EXPECT_EQ(engine.opened, Paths{photo});
}

TEST_F(DroppedFiles, OnlyAnEndingOfExactlyJsonIsASettingsText) {
  struct Case {
    std::string name;
    std::string bytes;
    float strength;  // the engine's starts at 1.0
    bool opened;
  };
  // Only the exact lower-case ending json counts. JSON in capitals is treated as a photo, is
  // opened and fails with a load error. Text that does not parse, or is larger than 1024*1024
  // bytes, changes nothing and is neither opened nor listed.
  const Case cases[] = {
      {"settings.json", R"({"Alpha1":0.25})", 0.25f, false},
      {"settings.JSON", R"({"Alpha1":0.25})", 1.0f, true},       // taken for a photo, which fails to load
      {"broken.json", R"({"Alpha1":)", 1.0f, false},              // not JSON: nothing changes
      {"large.json", std::string(1024 * 1024 + 1, ' ') + R"({"Alpha1":0.25})", 1.0f, false},  // too large to be settings
      {"photo.", "", 1.0f, true},                                   // no ending: a photo
  };
  for (const Case& c : cases) {
    DropEngine fresh;
    OnDropFiles(fresh, {Text(c.name, c.bytes)});
    EXPECT_FLOAT_EQ(fresh.effectStrength, c.strength) << c.name;
    EXPECT_EQ(fresh.opened.size(), c.opened ? 1u : 0u) << c.name;
    EXPECT_EQ(fresh.errorQueue.Take().title, c.opened ? "Load Image Error" : "") << c.name;
    EXPECT_TRUE(fresh.batchQueue.Empty()) << c.name;
    EXPECT_FALSE(fresh.batchQueue.previewThread.joinable()) << c.name;
  }
  // The ending is everything after the last dot of the whole path, even across a separator, so
  // "/a.b/c" gives "b/c". A path without a dot has an empty ending.
  EXPECT_EQ(DroppedFileEnding("/a.b/c"), "b/c");
  EXPECT_EQ(DroppedFileEnding("x"), "");
}

// A folder is never expanded. Dropped alone, it goes to OpenImage like a photo and fails; dropped
// with another file, it is listed as it stands.
TEST_F(DroppedFiles, FoldersAreNotExpanded) {
  fs::create_directories(folder / "album");
  OnDropFiles(engine, {folder / "album"});
  EXPECT_EQ(engine.opened, Paths{folder / "album"});
  EXPECT_EQ(engine.errorQueue.Take().title, "Load Image Error");

  OnDropFiles(engine, {folder / "album", Photo("a.png")});
  EXPECT_EQ(Listed(), (Paths{folder / "album", folder / "a.png"}));
}

TEST_F(DroppedFiles, ThePhotoBeingSavedOrSentIsNotReplaced) {
  const fs::path first = Photo("first.png"), second = Photo("second.png");
  ASSERT_TRUE(engine.LoadImageFile(first));
  struct Case {
    const char* what;
    std::function<void(bool)> set;
    const char* toast;
  };
  const Case cases[] = {
      {"save", [&](bool on) { engine.saveSession.request.confirmed = on; }, "Please wait until the photo is saved"},
      {"confirmation", [&](bool on) { engine.saveSession.request.confirmationWanted = on; },
       "Please wait until the photo is saved"},
      {"submission", [&](bool on) { engine.submissionRunning = on; }, "Please wait until the photo is sent"},
  };
  // Each case raises one of the blocking flags, checks that the open photo and its pixels stay and
  // that exactly one warning toast appears, then lowers the flag. Toasts are cleared first so only
  // this drop's toast is counted.
  for (const Case& c : cases) {
    engine.toasts.Clear();
    c.set(true);
    OnDropFiles(engine, {second});
    EXPECT_EQ(engine.currentPath.Get(), first) << c.what;
    EXPECT_TRUE(engine.imageHandler.image.HasPixels()) << c.what;
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u) << c.what;
    EXPECT_EQ(toasts[0].text, c.toast);
    EXPECT_EQ(toasts[0].kind, kToastWarning);
    c.set(false);
  }
  // A batch may still grow meanwhile.
  engine.submissionRunning = true;
  // Two files still join the batch while a submission runs; only replacing the single open photo
  // is refused.
  OnDropFiles(engine, {second, Photo("third.png")});
  EXPECT_EQ(Listed().size(), 2u);
  engine.submissionRunning = false;
}

}  // namespace
}  // namespace tarsel
