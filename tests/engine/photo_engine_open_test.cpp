#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/photo_engine.h"
#include "imagefiles/photo_memory.h"
#include "imagefiles/photo_probe.h"
#include "platform/text_conversion.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

// An engine that records the calls whose real bodies belong to the window
// and the work buffers.
class RecordingEngine : public PhotoEngine {
 public:
  RecordingEngine() { standalone = true; }
  void FreeImageBuffers(bool keepTextures) override {
    ++buffersFreed;
    PhotoEngine::FreeImageBuffers(keepTextures);
  }
  void UpdateWindowTitle() override { ++titlesSet; }
  void RefreshView() override { ++viewsRefreshed; }
  int buffersFreed = 0;
  int titlesSet = 0;
  int viewsRefreshed = 0;
};

class OpeningPhotos : public ::testing::Test {
 protected:
  std::filesystem::path Photo(const std::string& name, const TestPhoto& photo = TestPhoto()) {
    const auto path = folder / name;
    test::WriteTestPhoto(path, photo);
    return path;
  }
  std::filesystem::path Junk(const std::string& name) {
    const auto path = folder / name;
    test::WriteFile(path, "not a photo at all");
    return path;
  }

  test::ScratchFolder folder{"open"};
  RecordingEngine engine;
};

TEST_F(OpeningPhotos, LoadImageFileMakesThePhotoCurrent) {
  const auto path = Photo("alpha.png", TestPhoto(FIF_PNG, PhotoLayout::kRgba, 40, 20));
  ASSERT_TRUE(engine.LoadImageFile(path));
  EXPECT_EQ(engine.currentPath.Get(), path);
  EXPECT_EQ(engine.imageHandler.image.width, 40);
  EXPECT_EQ(engine.imageHandler.image.channels, 4);  // the engine keeps alpha
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
  EXPECT_EQ(engine.buffersFreed, 0);  // nothing was loaded before
}

TEST_F(OpeningPhotos, TheTitleNamesAPhotoWhosePathIsNotAscii) {
  // Most photo folders outside English; the tests run in the "C" locale, as
  // the program does.
  const auto path = folder.path() / "\u00c9t\u00e9" / "\u0424\u043e\u0442\u043e.png";
  std::filesystem::create_directories(path.parent_path());
  test::WriteTestPhoto(path, TestPhoto(FIF_PNG));
  ASSERT_TRUE(engine.LoadImageFile(path));
  // An engine without a tool has no display name.
  EXPECT_EQ(WideToUtf8(engine.MakeWindowTitle()), " v.1.200 " + path.string());
}

TEST_F(OpeningPhotos, TheTitleStopsNamingAPhotoOnceItIsClosed) {
  const auto path = Photo("closed.png");
  ASSERT_TRUE(engine.LoadImageFile(path));
  engine.RetitleWhenPhotoFreed();
  EXPECT_EQ(engine.titlesSet, 0);  // still the photo's title
  EXPECT_EQ(WideToUtf8(engine.MakeWindowTitle()), " v.1.200 " + path.string());

  engine.stopRequested = true;  // the apply bar's "Cancel"
  engine.ProcessPendingActions();
  engine.RetitleWhenPhotoFreed();
  EXPECT_EQ(engine.titlesSet, 1);
  EXPECT_EQ(WideToUtf8(engine.MakeWindowTitle()), " v.1.200 ");
  EXPECT_EQ(engine.currentPath.Get(), path);  // the batch list still compares with it
  engine.RetitleWhenPhotoFreed();
  EXPECT_EQ(engine.titlesSet, 1);  // once per close, not every frame
}

TEST_F(OpeningPhotos, AnEngineThatIsNotStandaloneOpensNothing) {
  engine.standalone = false;
  EXPECT_FALSE(engine.LoadImageFile(Photo("a.jpg")));
  EXPECT_TRUE(engine.currentPath.Get().empty());
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(OpeningPhotos, AFailedLoadKeepsThePreviousPathAndStillFreesFirst) {
  const auto first = Photo("first.jpg");
  ASSERT_TRUE(engine.LoadImageFile(first));
  EXPECT_FALSE(engine.LoadImageFile(Junk("broken.jpg")));
  EXPECT_EQ(engine.currentPath.Get(), first);  // changed only on success
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  EXPECT_EQ(engine.buffersFreed, 1);

  // The next photo releases the buffers again before loading.
  ASSERT_TRUE(engine.LoadImageFile(Photo("third.jpg")));
  EXPECT_EQ(engine.buffersFreed, 2);
  EXPECT_EQ(engine.currentPath.Get(), folder / "third.jpg");
}

TEST_F(OpeningPhotos, AFailedOpenImageQueuesTheLoadersMessage) {
  // A file that passes the check before the open and still cannot be decoded.
  const auto cut = Photo("cut.png", TestPhoto(FIF_PNG));
  const std::string bytes = test::ReadFile(cut);
  test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  engine.OpenImage(cut);
  EXPECT_TRUE(engine.errorQueue.ErrorPending());
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Load Image Error");
  EXPECT_EQ(error.text, "Cannot load image " + cut.string() + ": the file ends before its picture does");
  EXPECT_EQ(engine.viewsRefreshed, 1);  // refreshed once the photo was let go
  EXPECT_EQ(engine.buffersFreed, 1);
}

// What cannot be opened is refused before the open photo is let go: the
// photo stays, with its mask and strength, and the user learns why.
TEST_F(OpeningPhotos, AFileThatCannotBeOpenedLeavesTheOpenPhotoAsItWas) {
  const auto photo = Photo("kept.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 40, 20));
  std::filesystem::create_directories(folder / "a folder.jpg");
  const struct {
    const char* name;
    std::filesystem::path path;
    std::string text;
  } cases[] = {
      {"not a photo", Junk("junk.jpg"), (folder / "junk.jpg").string() + " is not a JPEG, PNG, TIFF or BMP photo"},
      {"missing", folder / "gone.png", ""},
      {"a folder", folder / "a folder.jpg", ""},
      // The network is never run over it: it would open unretouchable.
      {"too small", Photo("tiny.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 4, 3)),
       "The photo tiny.png is too small to retouch (4 × 4 pixels or less)"},
  };
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> open;
  } ways[] = {
      {"dropped or stepped to", [&](const std::filesystem::path& p) { engine.OpenImage(p); }},
      {"chosen in the file dialog", [&](const std::filesystem::path& p) { EXPECT_FALSE(engine.OpenFileList({p})); }},
  };
  for (const auto& way : ways) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      engine.OpenImage(photo);
      ASSERT_EQ(engine.currentPath.Get(), photo);
      std::fill(engine.mask.begin(), engine.mask.end(), 7);
      engine.SetEffectStrength(0.3f);
      const int freed = engine.buffersFreed, refreshed = engine.viewsRefreshed;

      way.open(c.path);

      EXPECT_EQ(engine.currentPath.Get(), photo);
      EXPECT_EQ(engine.imageHandler.image.width, 40);
      ASSERT_EQ(engine.mask.size(), 40u * 20u);
      EXPECT_EQ(engine.mask[0], 7);
      EXPECT_FLOAT_EQ(engine.effectStrength, 0.3f);
      EXPECT_EQ(engine.buffersFreed, freed);
      EXPECT_EQ(engine.viewsRefreshed, refreshed);
      const auto error = engine.errorQueue.Take();
      EXPECT_EQ(error.title, "Load Image Error");
      if (!c.text.empty()) {
        EXPECT_EQ(error.text, c.text);
      } else {
        EXPECT_NE(error.text.find(c.path.string()), std::string::npos) << error.text;  // names the file
      }
      // Stepping on through the folder goes on from the refused file.
      EXPECT_EQ(engine.imageHandler.path, c.path);
    }
  }
}

// On a tight machine a photo may replace the open one with the memory that
// the open one gives back first, and with no more than that.
TEST_F(OpeningPhotos, APhotoReplacingTheOpenOneMayTakeTheMemoryThatOneFrees) {
  const auto open = Photo("open.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 400, 300));
  constexpr std::int64_t kOpenPhotoBytes = 400 * 300 * 3 * sizeof(float);  // its float image alone
  const struct {
    const char* name;
    std::filesystem::path path;
    std::int64_t shortOfNeed;  // what the machine lacks for it
    bool opens;
  } cases[] = {
      {"as large", Photo("same.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 400, 300)), kOpenPhotoBytes / 2, true},
      // More than the open photo, its work images and mask hold.
      {"far larger", Photo("larger.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 800, 600)), 5 * kOpenPhotoBytes, false},
  };
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> open;
  } ways[] = {
      {"dropped or stepped to", [&](const std::filesystem::path& p) { engine.OpenImage(p); }},
      {"chosen in the file dialog", [&](const std::filesystem::path& p) { engine.OpenFileList({p}); }},
  };
  for (const auto& way : ways) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      engine.OpenImage(open);
      ASSERT_EQ(engine.currentPath.Get(), open);
      const PhotoProbe probe = ProbePhotoFile(c.path);
      ASSERT_TRUE(probe.ok) << probe.message;
      const PixelMemoryLimitForTests tight(probe.bytesNeeded - c.shortOfNeed);
      ASSERT_FALSE(ProbePhotoFile(c.path).ok);  // without the open photo's memory

      way.open(c.path);

      const auto error = engine.errorQueue.Take();
      if (c.opens) {
        EXPECT_EQ(engine.currentPath.Get(), c.path);
        EXPECT_EQ(error.text, "");
      } else {
        EXPECT_EQ(engine.currentPath.Get(), open);
        EXPECT_EQ(engine.imageHandler.image.width, 400);
        EXPECT_NE(error.text.find("can be had (the test's memory limit)"), std::string::npos) << error.text;
      }
    }
  }
}

// A damaged photo that still decodes is opened; the window warns of it
// rather than showing an error.
TEST_F(OpeningPhotos, ADamagedPhotoOpensWithAWarningToast) {
  const auto cut = Photo("cut.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 256, 128));
  const std::string bytes = test::ReadFile(cut);
  test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  engine.OpenImage(cut);
  EXPECT_EQ(engine.currentPath.Get(), cut);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());  // a batch would go on
  ShowQueuedMessages(engine);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastWarning);
  EXPECT_EQ(toasts[0].title, "Load Image Error");
  EXPECT_EQ(toasts[0].text.rfind("The photo " + cut.string() + " is damaged", 0), 0u) << toasts[0].text;
}

TEST_F(OpeningPhotos, OnlyTheGuiThreadSetsTheWindowTitle) {
  int fakeWindow = 0;
  engine.window = reinterpret_cast<SDL_Window*>(&fakeWindow);
  const auto path = Photo("titled.jpg");
  bool loadedOnOtherThread = false;
  std::thread batch([&] { loadedOnOtherThread = engine.LoadImageFile(path); });
  batch.join();
  EXPECT_TRUE(loadedOnOtherThread);
  EXPECT_EQ(engine.titlesSet, 0);
  ASSERT_TRUE(engine.LoadImageFile(path));
  EXPECT_EQ(engine.titlesSet, 1);
  engine.window = nullptr;
}

TEST_F(OpeningPhotos, OpenFileListOpensASingleFileAndListsSeveral) {
  EXPECT_FALSE(engine.OpenFileList({}));
  EXPECT_EQ(engine.viewsRefreshed, 0);

  const auto single = Photo("single.jpg");
  EXPECT_TRUE(engine.OpenFileList({single}));
  EXPECT_EQ(engine.currentPath.Get(), single);
  EXPECT_EQ(engine.viewsRefreshed, 1);

  // Several files go to the batch list; no photo is opened.
  engine.OpenFileList({Photo("one.jpg"), Photo("two.jpg")});
  EXPECT_EQ(engine.currentPath.Get(), single);
  EXPECT_EQ(engine.viewsRefreshed, 1);
  engine.batchQueue.previewThread.join();
  EXPECT_EQ(engine.batchQueue.Size(), 2u);
  EXPECT_EQ(engine.batchQueue.state, BatchState::kListed);

  // With a batch listed even a single file joins the list.
  EXPECT_TRUE(engine.OpenFileList({Photo("three.jpg")}));
  engine.batchQueue.previewThread.join();
  EXPECT_EQ(engine.batchQueue.Size(), 3u);
  EXPECT_EQ(engine.currentPath.Get(), single);
  EXPECT_EQ(engine.batchQueue.EntryAt(2)->thumbHeight, 132);  // loaded; no window to show it as a texture
}

TEST_F(OpeningPhotos, OpenFileListReportsASingleFileThatFails) {
  const auto junk = Junk("junk.png");
  EXPECT_FALSE(engine.OpenFileList({junk}));
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Load Image Error");
  EXPECT_EQ(error.text, junk.string() + " is not a JPEG, PNG, TIFF or BMP photo");
  EXPECT_EQ(engine.viewsRefreshed, 0);
}

}  // namespace
}  // namespace tarsel
