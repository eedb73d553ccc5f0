/*
 * Tests that the preview thread makes thumbnails for batch entries and keeps the batch list
 * consistent while it runs. Each test adds photos to a PreviewEngine, runs one or more passes and
 * inspects the batch queue, the error queue and the texture release list. PreviewEngine counts
 * loads and can throw for one named photo or hold its first load at a gate. The gate lets a test
 * act on the queue, by adding, restarting or clearing, while a load is known to be in progress.
 */
#include "engine/batch_previews.h"

#include <cmath>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "imagefiles/scaled_loading.h"
#include "platform/monitor_profile.h"
#include "test_support/test_photos.h"
#include "threads/batch_test_engine.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;
using test::TestPhoto;

// Counts the thumbnail loads; the first load of the photo named in `gate`
// waits until the test opens it.
class PreviewEngine : public test::BatchTestEngine {
 public:
  bool LoadThumbnail(BatchImage& entry, int targetHeight) override {
    ++loads;
    if (entry.fileName == throwFor) throw std::runtime_error("decoder gave up");
    // exchange(true) makes only the first load of the gated photo wait, so a later pass over the
    // same photo runs straight through.
    if (entry.fileName == gateFor && !gatePassed.exchange(true)) {
      // Signals the test that the load has started, then blocks until the test sets `gate`.
      gateReached.set_value();
      gate.get_future().wait();
    }
    return BatchTestEngine::LoadThumbnail(entry, targetHeight);
  }
  void FreeImageBuffers(bool keepTextures) override {
    ++buffersFreed;
    BatchTestEngine::FreeImageBuffers(keepTextures);
  }

  std::atomic<int> loads{0};
  std::atomic<int> buffersFreed{0};
  std::string throwFor;
  std::string gateFor;
  std::atomic<bool> gatePassed{false};
  std::promise<void> gateReached;
  std::promise<void> gate;
};

class BatchPreviewThreads : public ::testing::Test {
 protected:
  fs::path Photo(const std::string& name, const TestPhoto& photo = TestPhoto()) {
    test::WriteTestPhoto(folder / name, photo);
    return folder / name;
  }
  fs::path Junk(const std::string& name) {
    test::WriteFile(folder / name, "no photo in here");
    return folder / name;
  }
  void Add(const std::vector<fs::path>& paths) {
    for (const auto& path : paths) engine.AddBatchFile(path);
  }
  // Runs one pass and waits for its end (without asking it to stop early).
  void RunPass() {
    engine.StartBatchPreviewThread();
    // Joins without setting stopPreviews, so the pass visits every entry that still lacks a
    // thumbnail.
    engine.batchQueue.previewThread.join();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : engine.batchQueue.Snapshot()) names.push_back(entry->fileName);
    return names;
  }

  test::ScratchFolder folder{"previews"};
  PreviewEngine engine;
};

TEST_F(BatchPreviewThreads, ThumbnailsAreMadeAtTheStripHeightAndTheBatchIsListed) {
  engine.uiScale = 1.25f;
  Add({Photo("a.jpg"), Photo("b.png", TestPhoto(FIF_PNG, test::PhotoLayout::kRgba, 64, 32)),
       Photo("tall.jpg", TestPhoto(FIF_JPEG, test::PhotoLayout::kRgb, 32, 64))});
  // The test expects 165 at uiScale 1.25.
  EXPECT_EQ(engine.ThumbnailHeight(), 165);
  RunPass();

  EXPECT_EQ(engine.batchQueue.state, BatchState::kListed);
  const auto entries = engine.batchQueue.Snapshot();
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& entry : entries) {
    const Texture* thumbnail = entry->thumbnail.Peek();
    ASSERT_NE(thumbnail, nullptr) << entry->fileName;
    EXPECT_EQ(thumbnail->Height(), 165);
    EXPECT_EQ(entry->thumbHeight, 165);
    EXPECT_EQ(entry->thumbWidth, thumbnail->Width());
    EXPECT_FALSE(entry->loadFailed);
    // 8-bit on the GPU: 4 bytes a pixel. The top-left quadrant is red,
    // shown opaque.
    EXPECT_EQ(thumbnail->BytesPerPixel(), 4);
    const std::uint8_t* pixels = thumbnail->Bytes();
    ASSERT_NE(pixels, nullptr);
    // Red channel near full, green near zero and alpha opaque for the first pixel.
    EXPECT_GT(pixels[0], 230);
    EXPECT_LT(pixels[1], 25);
    EXPECT_EQ(pixels[3], 255);
  }
  // The default photo is twice as wide as it is high, so its thumbnail width at height 165 is 330.
  // The 32×64 "tall.jpg" gives 165 × 32 / 64 = 82.5, which the expected 82 shows is rounded down.
  EXPECT_EQ(entries[0]->thumbWidth, 330);
  EXPECT_EQ(entries[2]->thumbWidth, 82);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST_F(BatchPreviewThreads, ThumbnailsShowThePhotoInTheMonitorsColours) {
  // An Adobe RGB monitor shows the sRGB photo's green, which lies well
  // inside its gamut, with visibly less saturated numbers: a difference that
  // the thumbnail's 8-bit samples keep.
  const auto adobe = test::AdobeRgbProfile();
  test::WriteFile(folder / "monitor.icc", std::string(adobe.begin(), adobe.end()));
  platform::PublishMonitorIccProfilePath(folder / "monitor.icc");
  // The destructor clears the published profile even when an ASSERT below returns early, so later
  // tests do not see the Adobe RGB monitor.
  struct Unpublish {
    ~Unpublish() { platform::PublishMonitorIccProfilePath({}); }
  } unpublish;
  const fs::path path = Photo("srgb.png", TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 64, 32));
  Add({path});
  RunPass();
  const Texture* thumbnail = engine.batchQueue.EntryAt(0)->thumbnail.Peek();
  ASSERT_NE(thumbnail, nullptr);
  const std::uint8_t* pixels = thumbnail->Bytes();
  ASSERT_NE(pixels, nullptr);

  ImageHandler raw;
  bool failed = false;
  std::string message;
  // Loads the same photo at the same height straight from the file, giving float samples in the
  // file's own colours to compare against the thumbnail's bytes.
  ASSERT_TRUE(LoadScaledImage(raw, path, engine.ThumbnailHeight(), nullptr, failed, message, false)) << message;
  ASSERT_NE(raw.rgbaTransform, nullptr);
  ASSERT_EQ(raw.image.width, thumbnail->Width());
  ASSERT_EQ(raw.image.height, thumbnail->Height());
  // Offset of the top-right pixel in a four-channel row, for example (64 − 1) × 4 = 252 for a
  // 64-pixel-wide image; both buffers are indexed the same way.
  const std::size_t topRight = (static_cast<std::size_t>(thumbnail->Width()) - 1) * 4;
  EXPECT_LT(raw.image.data[topRight], 0.02f);  // the file's green has no red
  // 0.2 × 255 = 51, so the monitor-converted red must exceed 51 of 255.
  EXPECT_GT(pixels[topRight], 0.2f * 255);     // the monitor's has
  EXPECT_GT(pixels[topRight + 1], 0.95f * 255);
  EXPECT_EQ(pixels[topRight + 3], 255);
}

TEST_F(BatchPreviewThreads, UnloadableFilesAreRemovedAndReported) {
  Add({Junk("one.jpg"), Junk("two.jpg"), Photo("good.jpg"), Junk("three.qqq"), Photo("fine.jpg")});
  RunPass();
  // Unloadable entries are dropped from the list, and the remaining photos keep their order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"good.jpg", "fine.jpg"}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kListed);
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Load Image Error");
  // One error collects every failure in list order, one per line with no trailing newline. The
  // file with the unknown extension gets the same message as the junk JPEGs.
  EXPECT_EQ(error.text, (folder / "one.jpg").string() + " is not a JPEG, PNG, TIFF or BMP photo\n" +
                            (folder / "two.jpg").string() + " is not a JPEG, PNG, TIFF or BMP photo\n" +
                            (folder / "three.qqq").string() + " is not a JPEG, PNG, TIFF or BMP photo");

  // When every entry fails, the emptied batch returns to kIdle rather than kListed.
  PreviewEngine alone;
  alone.AddBatchFile(Junk("only.jpg"));
  alone.StartBatchPreviewThread();
  alone.batchQueue.previewThread.join();
  EXPECT_TRUE(alone.batchQueue.Empty());
  EXPECT_EQ(alone.batchQueue.state, BatchState::kIdle);
  EXPECT_TRUE(alone.errorQueue.ErrorPending());
}

TEST_F(BatchPreviewThreads, OnlyMissingThumbnailsAreLoaded) {
  Add({Photo("a.jpg"), Photo("b.jpg")});
  RunPass();
  EXPECT_EQ(engine.loads, 2);
  Add({Photo("c.jpg")});
  RunPass();
  // The second pass loads only c, so the count goes from 2 to 3 and not 4.
  EXPECT_EQ(engine.loads, 3);
  EXPECT_TRUE(engine.batchQueue.EntryAt(2)->HasThumbnail());
}

TEST_F(BatchPreviewThreads, ACompleteBatchIsOfferedAgainAsAWhole) {
  Add({Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
  RunPass();
  auto entries = engine.batchQueue.Snapshot();
  entries[0]->state = kEntrySaved;
  entries[1]->state = kEntryNotSaved;
  entries[2]->state = kEntrySaved;
  engine.batchQueue.state = BatchState::kComplete;

  // Removing an entry restarts the previews, which reopen the batch.
  engine.batchControl.RemoveEntryAndRestartPreviews(folder / "b.jpg");
  engine.batchQueue.previewThread.join();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
  EXPECT_EQ(engine.batchQueue.state, BatchState::kListed);
  // Reopening a complete batch resets every entry, saved or not, to waiting.
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_EQ(entry->state, kEntryWaiting);

  // A running or interrupted batch keeps its state; its new photos get thumbnails.
  engine.batchQueue.state = BatchState::kInterrupted;
  Add({Photo("d.jpg")});
  RunPass();
  EXPECT_EQ(engine.batchQueue.state, BatchState::kInterrupted);
  EXPECT_TRUE(engine.batchQueue.EntryAt(2)->HasThumbnail());
}

TEST_F(BatchPreviewThreads, AddingPhotosNeverWaitsForAThumbnailAndARestartBeginsAgain) {
  engine.gateFor = "a.jpg";
  Add({Photo("a.jpg"), Photo("b.jpg")});
  engine.StartBatchPreviewThread();
  // From here on, a.jpg's load is blocked inside LoadThumbnail.
  engine.gateReached.get_future().wait();

  // The strip and the open dialog go on while a thumbnail loads.
  const fs::path c = Photo("c.jpg");
  auto adding = std::async(std::launch::async, [&] {
    engine.AddBatchFile(c);
    return engine.batchQueue.Snapshot().size();
  });
  // The ten-second bound turns a blocked AddBatchFile into a test failure instead of a hang.
  ASSERT_EQ(adding.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(adding.get(), 3u);

  // A restart waits for the thumbnail under way, then makes a fresh pass.
  auto restart = std::async(std::launch::async, [&] { engine.StartBatchPreviewThread(); });
  while (!engine.batchQueue.stopPreviews) std::this_thread::yield();
  // The gate opens only after the restart has set stopPreviews, so the restart is known to be
  // waiting on the held load.
  engine.gate.set_value();
  restart.get();
  engine.batchQueue.previewThread.join();
  for (const auto& entry : engine.batchQueue.Snapshot()) EXPECT_TRUE(entry->HasThumbnail()) << entry->fileName;
  // The held load of a finishes, the old pass stops before b, and the fresh pass loads b and c.
  EXPECT_EQ(engine.loads, 3);  // a, then b and c in the fresh pass
}

TEST_F(BatchPreviewThreads, ClearingDuringALoadWaitsForItAndReleasesItsThumbnail) {
  engine.gateFor = "b.jpg";
  Add({Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
  engine.StartBatchPreviewThread();
  engine.gateReached.get_future().wait();

  // Clear is run on another thread because it waits for b's held load to finish.
  auto clearing = std::async(std::launch::async, [&] { engine.batchControl.Clear(); });
  while (!engine.batchQueue.stopPreviews) std::this_thread::yield();
  engine.gate.set_value();
  clearing.get();

  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_EQ(engine.batchQueue.state, BatchState::kIdle);
  // stopPreviews ends the pass after b, so c's load never begins.
  EXPECT_EQ(engine.loads, 2);  // c was never started
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 2u);  // a's and b's thumbnails
}

TEST_F(BatchPreviewThreads, TheStripsRequestsAreCarriedOutByTheNextDeferredPass) {
  const fs::path a = Photo("a.jpg"), b = Photo("b.jpg");
  Add({a, b});
  RunPass();

  // Sets the same fields the strip sets, so that ProcessPendingActions carries out the removal as
  // on a frame.
  engine.batchQueue.pendingRemovalPath = a;
  engine.batchQueue.removalRequested = true;
  engine.ProcessPendingActions();
  engine.batchQueue.previewThread.join();  // restarted over the rest
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.jpg"}));
  EXPECT_FALSE(engine.batchQueue.removalRequested);
  // Processing clears the flag but leaves the path as it was.
  EXPECT_EQ(engine.batchQueue.pendingRemovalPath, a);
  // Removing a queues its thumbnail texture for release instead of dropping it.
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 1u);  // a's thumbnail

  engine.batchQueue.clearRequested = true;
  engine.ProcessPendingActions();
  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_FALSE(engine.batchQueue.clearRequested);
  EXPECT_EQ(engine.batchQueue.state, BatchState::kIdle);
  // Clear queues b's thumbnail, making two releases in all.
  EXPECT_EQ(engine.textureReleaseList.QueuedCount(), 2u);
}

TEST_F(BatchPreviewThreads, AnExceptionIsReportedAndThePassGoesOn) {
  engine.throwFor = "a.jpg";
  Add({Photo("a.jpg"), Photo("b.jpg")});
  RunPass();
  // An entry whose load throws stays listed, without a thumbnail, unlike an unloadable file, which
  // is removed.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_FALSE(engine.batchQueue.EntryAt(0)->HasThumbnail());
  EXPECT_TRUE(engine.batchQueue.EntryAt(1)->HasThumbnail());
  const auto error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Exception");
  // The message is fixed and does not include the exception's own text.
  EXPECT_EQ(error.text, "Exception happened in loading batch previews");
}

TEST_F(BatchPreviewThreads, RemovingOrClearingFreesTheEditorsPhotoOnlyWhenItIsListed) {
  const fs::path a = Photo("a.jpg"), b = Photo("b.jpg");
  Add({a, b});
  RunPass();
  ASSERT_TRUE(engine.LoadImageFile(a));
  const int freedBefore = engine.buffersFreed;

  engine.batchControl.RemoveEntryAndRestartPreviews(b);  // not the photo in the editor
  engine.batchQueue.previewThread.join();
  // Removing an entry other than the one open in the editor leaves the editor's buffers alone.
  EXPECT_EQ(engine.buffersFreed, freedBefore);
  EXPECT_NE(engine.imageHandler.image.data, nullptr);

  engine.batchControl.RemoveEntryAndRestartPreviews(a);
  engine.batchQueue.previewThread.join();
  EXPECT_EQ(engine.buffersFreed, freedBefore + 1);
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  // Removing the last entry leaves the restarted pass with an empty list, so the batch goes back
  // to kIdle.
  EXPECT_EQ(engine.batchQueue.state, BatchState::kIdle);  // the pass found the list empty

  Add({a});
  RunPass();
  ASSERT_TRUE(engine.LoadImageFile(a));
  engine.batchControl.Clear();
  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_EQ(engine.batchQueue.state, BatchState::kIdle);
  EXPECT_EQ(engine.imageHandler.image.data, nullptr);
  // Clear joins the preview thread itself, so nothing is left to join.
  EXPECT_FALSE(engine.batchQueue.previewThread.joinable());
}

}  // namespace
}  // namespace tarsel
