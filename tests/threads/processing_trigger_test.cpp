// The per-frame trigger: edits become re-run requests, outdated workers are
// cancelled, and a worker starts whenever the result is out of date.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/photo_engine.h"
#include "test_support/gate.h"

namespace tarsel {
namespace {

// An engine whose update step marks the result valid as a finished
// prediction would, or runs `pass` instead.
class TriggerEngine : public PhotoEngine {
 public:
  TriggerEngine() {
    imageHandler.image.Allocate(4, 4, 3);
    inputImage = imageHandler.image;
    predictor.tileCount = predictor.lastPredictionTileCount = 1;
  }
  ~TriggerEngine() override { StopProcessingThread(false); }

  bool UpdateImage(bool, HostProgressCallback, bool) override {
    ++passes;
    if (pass) return pass();
    predictor.resultValid = true;
    return true;
  }
  bool LoadModels(int mode, bool force) override {
    EXPECT_EQ(mode, initMode);
    EXPECT_TRUE(force);
    ++reloads;
    return true;
  }
  // Runs one frame's trigger and waits for the worker it may have started.
  void Frame() {
    Redraw();
    StopProcessingThread(false);
  }

  std::function<bool()> pass;
  std::atomic<int> passes{0};
  int reloads = 0;
};

TEST(ProcessingTrigger, AnEditWaitsForAPhotoThenStartsTheWorker) {
  TriggerEngine engine;
  engine.predictor.resultValid = true;
  engine.inputImage = ImageBuffer();
  engine.viewChanged = true;
  engine.Frame();
  EXPECT_EQ(engine.passes, 0);
  EXPECT_TRUE(engine.viewChanged);  // kept until a photo is open

  engine.inputImage = engine.imageHandler.image;
  engine.Frame();
  EXPECT_EQ(engine.passes, 1);
  EXPECT_FALSE(engine.viewChanged);

  engine.predictor.processAgain = false;
  engine.Frame();
  EXPECT_EQ(engine.passes, 1) << "nothing to do: no worker";
}

TEST(ProcessingTrigger, AnInvalidOrOutdatedResultStartsAWorker) {
  const struct {
    const char* name;
    std::function<void(TriggerEngine&)> change;
  } cases[] = {
      {"invalid result", [](TriggerEngine& e) { e.predictor.resultValid = false; }},
      {"models reloaded", [](TriggerEngine& e) { e.predictor.imageDirty = true; }},
      {"tile count moved", [](TriggerEngine& e) { e.predictor.tileCount = 3; }},
  };
  for (const auto& c : cases) {
    TriggerEngine engine;
    engine.predictor.resultValid = true;
    c.change(engine);
    engine.Frame();
    EXPECT_EQ(engine.passes, 1) << c.name;
  }
}

// A failing update is not tried again (with its error reported again) in
// every frame; each kind of change tries once more.
TEST(ProcessingTrigger, AFailedUpdateWaitsForAChange) {
  const struct {
    const char* name;
    std::function<void(TriggerEngine&)> change;
  } cases[] = {
      {"strength or mask edited", [](TriggerEngine& e) { e.viewChanged = true; }},
      {"models reloaded", [](TriggerEngine& e) { e.predictor.imageDirty = true; }},
      {"portrait scale changed", [](TriggerEngine& e) { e.predictor.tileCount = 3; }},
      {"photo shown anew", [](TriggerEngine& e) { e.RefreshView(); }},
      {"new photo", [](TriggerEngine& e) { ASSERT_TRUE(e.SetDisplayImage(e.imageHandler.image)); }},
  };
  for (const auto& c : cases) {
    TriggerEngine engine;
    engine.pass = [&engine] {  // a prediction that fails after taking its task
      engine.predictor.imageDirty = false;
      engine.predictor.lastPredictionTileCount = engine.predictor.tileCount.load();
      return false;
    };
    for (int frame = 0; frame < 5; ++frame) engine.Frame();
    EXPECT_EQ(engine.passes, 1) << c.name;
    c.change(engine);
    engine.Frame();
    engine.Frame();
    EXPECT_EQ(engine.passes, 2) << c.name;
  }
}

TEST(ProcessingTrigger, AModelReloadRequestReloadsWithForce) {
  TriggerEngine engine;
  engine.initMode = 3;
  engine.predictor.resultValid = true;
  engine.predictor.reloadRequested = true;
  engine.Frame();
  EXPECT_EQ(engine.reloads, 1);
  EXPECT_FALSE(engine.predictor.reloadRequested);
  EXPECT_EQ(engine.passes, 0);  // the result is still valid
}

TEST(ProcessingTrigger, ANewTilingCancelsTheRunningWorkerAndStartsAnother) {
  TriggerEngine engine;
  test::Gate predicting;
  std::atomic<bool> cancelled{false};
  engine.pass = [&] {
    if (engine.passes > 1) return true;  // the next worker finishes at once
    predicting.Open();
    while (!ProgressCallback(&engine, 50.0f)) std::this_thread::yield();
    cancelled = true;
    return false;
  };
  engine.predictor.resultValid = false;
  engine.Redraw();
  ASSERT_TRUE(predicting.WaitUntilOpen());

  engine.predictor.tileCount = 4;  // the portrait scale was changed
  engine.Frame();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(engine.passes, 2);
  EXPECT_EQ(engine.busyCounter, 0);
}

TEST(ProcessingTrigger, EditsDuringAPassArePickedUpByTheSameWorker) {
  TriggerEngine engine;
  test::Gate firstPass;
  engine.pass = [&] {
    if (engine.passes == 1) firstPass.ArriveAndWait();
    engine.predictor.resultValid = true;
    return true;
  };
  engine.predictor.resultValid = false;
  engine.Redraw();
  ASSERT_TRUE(firstPass.WaitForArrivals(1));
  for (int frame = 0; frame < 3; ++frame) {  // dragging the strength slider
    engine.viewChanged = true;
    engine.Redraw();  // the start is refused while the worker counts
  }
  firstPass.Open();
  engine.StopProcessingThread(false);
  EXPECT_EQ(engine.passes, 2);
}

}  // namespace
}  // namespace tarsel
