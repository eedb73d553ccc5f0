// The tiled prediction and the portrait-scale measurement against a fake
// inference library, and the tile count of the engine.
#include <gtest/gtest.h>

#include "engine/photo_creator.h"
#include "platform/registry.h"
#include "test_support/fake_corvane_table.h"

namespace tarsel {
namespace {

using test::FakeCorvane;

// The tool with a photo of width × height (values 0.5, alpha 0.9) and both
// library instances replaced by the fake.
class FakeLibraryEngine : public PhotoCreator {
 public:
  // Reset restores the fake's script to its defaults before each engine is built, so a case never
  // sees what an earlier case set up.
  FakeLibraryEngine(int width, int height, int channels = 3) : PhotoCreator(true) {
    FakeCorvane::Reset();
    // Two fake libraries, named "main" and "regression". The prediction tests count the fake's
    // predictions, and the face-size tests count its regressions.
    libraries.push_back(test::MakeFakeLibrary("main"));
    libraries.push_back(test::MakeFakeLibrary("regression"));
    // Allocates the photo in the image handler and assigns it to inputImage. The values below are
    // then written through inputImage.data.
    imageHandler.image.Allocate(width, height, channels);
    inputImage = imageHandler.image;
    for (std::int64_t i = 0; i < inputImage.ValueCount(); ++i) {
      // With four channels every fourth value (index 3, 7, …) is alpha and gets 0.9. For example,
      // a 6 × 5 × 4 photo has 120 values, 30 of them 0.9. With three channels all values are 0.5.
      inputImage.data[i] = (channels == 4 && i % 4 == 3) ? 0.9f : 0.5f;
    }
  }
  // Tile size 640 with 192 as the second argument. The fake then reports a step of 640 − 192 =
  // 448. The third argument false lets the engine pass its own tile count.
  bool Predict() { return RunPrediction(640, 192, false, nullptr); }
};

// The shared script: it records what the engine sent (input, tile values, call counts) and decides
// how the fake answers.
FakeCorvane& Fake() { return FakeCorvane::Script(); }

TEST(RunPrediction, AcceptsAFourChannelOutputOfThePhotosSize) {
  FakeLibraryEngine engine(100, 80);
  // Both flags are raised beforehand so the test can see that a successful run clears them.
  engine.predictor.processAgain = true;
  engine.predictor.imageDirty = true;
  ASSERT_TRUE(engine.Predict());
  EXPECT_TRUE(engine.predictor.resultValid);
  EXPECT_FALSE(engine.predictor.processAgain);
  EXPECT_FALSE(engine.predictor.imageDirty);
  EXPECT_TRUE(engine.processingRunning);  // the update step lowers it when the view is ready
  EXPECT_EQ(engine.networkOutput.width, 100);
  EXPECT_EQ(engine.networkOutput.channels, 4);
  // Pointer equality: the engine keeps the fake's output buffer itself, not a copy.
  EXPECT_EQ(engine.networkOutput.data, Fake().outputPixels.data());
  EXPECT_EQ(Fake().lastTileSize, 640);
  EXPECT_EQ(Fake().lastTileStep, 448);
  // A 100 × 80 photo fits one tile. The same count is stored as the engine's count and as the
  // count used for this prediction.
  EXPECT_EQ(Fake().lastTileCount, 1);
  EXPECT_EQ(engine.predictor.tileCount, 1);
  EXPECT_EQ(engine.predictor.lastPredictionTileCount, 1);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());

  // With the third argument true, the fake is handed -1 instead of the engine's tile count.
  EXPECT_TRUE(engine.RunPrediction(640, 192, true, nullptr));
  EXPECT_EQ(Fake().lastTileCount, -1);
}

TEST(RunPrediction, RgbaPhotoIsSentAsItsColourChannels) {
  FakeLibraryEngine engine(6, 5, 4);
  ASSERT_TRUE(engine.Predict());
  // The alpha values (0.9) are left out. Only the 6 × 5 × 3 = 90 colour values of 0.5 reach the
  // library.
  EXPECT_EQ(Fake().lastInput.channels, 3);
  EXPECT_EQ(Fake().lastInputPixels, std::vector<float>(6 * 5 * 3, 0.5f));
}

// Every case makes Predict return false and leaves no valid result. A null title means nothing was
// queued, and Take then gives empty texts. Only the apply-while-busy case keeps the network
// output.
TEST(RunPrediction, FailuresAreReportedUnlessStoppingOrCancelled) {
  const struct {
    const char* name;
    std::function<void(FakeLibraryEngine&)> setUp;
    const char* title;  // none: nothing reported
    std::string text;
    bool outputKept;
  } cases[] = {
      {"library error", [](auto&) { Fake().returnsOutput = false, Fake().errorText = "device lost"; },
       "Process Image Error", "device lost Failed to process image", false},
      {"library error while stopping",
       [](auto& e) { Fake().returnsOutput = false, Fake().errorText = "device lost", e.runState = kRunStopping; },
       nullptr, "", false},
      {"no output and no text (cancelled)", [](auto&) { Fake().returnsOutput = false; }, nullptr, "", false},
      {"completed while an apply waits", [](auto& e) { e.runState = kRunApplyWhileBusy; }, nullptr, "", true},
      {"three channels", [](auto&) { Fake().outputChannels = 3; }, "Process Image Error",
       "The network output does not match the photo. Failed to process image", false},
      {"wrong size", [](auto&) { Fake().outputWidth = 99; }, "Process Image Error",
       "The network output does not match the photo. Failed to process image", false},
      {"no library", [](auto& e) { e.libraries.clear(); }, "Process Image Error",
       "The inference library is not available. Failed to process image", false},
      {"exception in the library",
       [](auto&) { Fake().throwsInPrediction = true, Fake().errorText = "out of memory"; }, "Fatal error",
       "Lumevo TarselFatal error: out of memory", false},
  };
  for (const auto& c : cases) {
    FakeLibraryEngine engine(100, 80);
    // The setup changes the fake's script or the engine before the run.
    c.setUp(engine);
    EXPECT_FALSE(engine.Predict()) << c.name;
    EXPECT_FALSE(engine.predictor.resultValid) << c.name;
    EXPECT_FALSE(engine.processingRunning) << c.name;
    EXPECT_EQ(engine.networkOutput.data != nullptr, c.outputKept) << c.name;
    // Take removes the queued error, so the next case starts with an empty queue.
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.title, c.title ? c.title : "") << c.name;
    EXPECT_EQ(error.text, c.text) << c.name;
  }
  // A separate engine checks that an exception in the library also moves the run state to
  // kRunFatalError.
  FakeLibraryEngine fatal(100, 80);
  Fake().throwsInPrediction = true;
  fatal.Predict();
  EXPECT_EQ(fatal.runState, kRunFatalError);
}

// The user learns why such a photo gets no result.
TEST(RunPrediction, PicturesOfAtMostFourByFourAreNeverSent) {
  // Refused only when both sides are at most 4: 4 × 4 and 1 × 1 are not sent, while 5 × 4 and 4 ×
  // 5 are.
  for (auto [width, height, sent] : {std::tuple{4, 4, false}, {1, 1, false}, {5, 4, true}, {4, 5, true}}) {
    FakeLibraryEngine engine(width, height);
    // The path lets the message name the file, tiny.png.
    engine.currentPath.Set("/photos/tiny.png");
    EXPECT_EQ(engine.Predict(), sent) << width << "x" << height;
    // A refused photo never reaches the library: its prediction count stays 0.
    EXPECT_EQ(Fake().predictions, sent ? 1 : 0) << width << "x" << height;
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.title, sent ? "" : "Process Image Error") << width << "x" << height;
    EXPECT_EQ(error.text, sent ? "" : "The photo tiny.png is too small to retouch (4 × 4 pixels or less)")
        << width << "x" << height;
  }
}

TEST(RunPrediction, ACancelRequestAbortsAtTheNextProgressCall) {
  FakeLibraryEngine engine(100, 80);
  // The fake calls the progress callback at 0 and at 10 percent. The pending cancel aborts at the
  // first such call, is cleared, queues no error and leaves progress at 0.
  Fake().progressCalls = {0.0f, 10.0f};
  engine.predictor.cancelRequested = true;
  EXPECT_FALSE(engine.Predict());
  EXPECT_TRUE(Fake().abortedByProgress);
  EXPECT_FALSE(engine.predictor.cancelRequested);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
  EXPECT_FLOAT_EQ(engine.progress, 0.0f);
}

// A count stored while the library runs is not overwritten afterwards. lastPredictionTileCount
// keeps the 1 that was used, and the mismatch marks the prediction outdated.
TEST(RunPrediction, ATileCountStoredMeanwhileIsKept) {
  FakeLibraryEngine engine(100, 80);
  Fake().duringPrediction = [&] { engine.predictor.tileCount = 9; };  // the GUI picks another portrait scale
  ASSERT_TRUE(engine.Predict());
  EXPECT_EQ(engine.predictor.tileCount, 9);
  EXPECT_EQ(engine.predictor.lastPredictionTileCount, 1);
  EXPECT_TRUE(engine.PredictionOutdated());  // the next update predicts again
}

// ---- Tile count of the engine ----

TEST(ComputeTileCount, UsesThePhotoSizeFaceSizeOverrideAndToolTileBase) {
  // For a 6000 × 4000 photo, face size 0.3 gives 8 tiles and 0.2 gives 4. Mode 3 sets the count to
  // 2, and mode 0 brings back the face-size count of 4.
  PhotoCreator tool(true);
  tool.inputImage.width = 6000;  // sizes only: the count reads nothing else
  tool.inputImage.height = 4000;
  tool.faceSize = 0.3f;
  EXPECT_EQ(tool.ComputeTileCount(), 8);
  tool.faceSize = 0.2f;
  EXPECT_EQ(tool.ComputeTileCount(), 4);
  tool.SetPortraitScaleMode(3);
  EXPECT_EQ(tool.predictor.tileCount, 2);
  tool.SetPortraitScaleMode(0);
  EXPECT_EQ(tool.predictor.tileCount, 4);
}

// ---- Portrait-scale measurement ----

void SetFaceSizeSetting(const std::string& value) {
  // ASSERT in a void helper ends only the helper; the calling test goes on.
  ASSERT_TRUE(WriteRegistryStringW(L"Lumevo Tarsel", "faceSize", value));
}

// "1", "" and "10" answer 0.2, while "0" and "x" answer 0. In every case the regression runs
// exactly once and the photo counts as measured. Calling again runs no regression and answers -1,
// or 0 when the setting gave 0.
TEST(DetectFaceSize, TheSettingSwitchesTheAnswerNotTheMeasurement) {
  const struct {
    const char* setting;
    float answer;
  } cases[] = {{"1", 0.2f}, {"", 0.2f}, {"0", 0.0f}, {"10", 0.2f}, {"x", 0.0f}};
  for (const auto& c : cases) {
    SetFaceSizeSetting(c.setting);
    FakeLibraryEngine engine(100, 80);
    EXPECT_FLOAT_EQ(engine.DetectFaceSize(), c.answer) << '"' << c.setting << '"';
    EXPECT_EQ(Fake().regressions, 1) << c.setting;
    EXPECT_TRUE(engine.faceSizeMeasured) << c.setting;
    // Once measured, the photo is not measured again.
    EXPECT_FLOAT_EQ(engine.DetectFaceSize(), c.answer == 0.0f ? 0.0f : -1.0f) << c.setting;
    EXPECT_EQ(Fake().regressions, 1) << c.setting;
  }
}

TEST(DetectFaceSize, FeedsTheModelA256SquareBoxAverage) {
  SetFaceSizeSetting("1");
  // A 512 × 300 RGBA photo must reach the model as 256 × 256 × 3. Averaging boxes of values that
  // are all 0.5 keeps every value at 0.5.
  FakeLibraryEngine engine(512, 300, 4);
  engine.DetectFaceSize();
  EXPECT_EQ(Fake().lastInput.width, 256);
  EXPECT_EQ(Fake().lastInput.height, 256);
  EXPECT_EQ(Fake().lastInput.channels, 3);
  EXPECT_EQ(Fake().lastInputPixels, std::vector<float>(256 * 256 * 3, 0.5f));  // alpha left out
}

// Each failure returns -1 and leaves the photo unmeasured. The earlier error keeps its title and
// its place first. A face-size failure is appended on a new line, after the library's text when
// there is one, and nothing is appended while stopping.
TEST(DetectFaceSize, AFailureIsQueuedAfterTheLibrarysTextUnlessStopping) {
  SetFaceSizeSetting("1");
  const struct {
    const char* name;
    bool answers;
    const char* libraryText;
    int runState;
    const char* queued;
  } cases[] = {
      {"library text", true, "no face model", kRunNormal, "no face model\nFailed to process image for face size"},
      {"no answer", false, "", kRunNormal, "Failed to process image for face size"},
      {"stopping", false, "no face model", kRunStopping, ""},
  };
  for (const auto& c : cases) {
    FakeLibraryEngine engine(100, 80);
    engine.ReportError("Load Image Error", "earlier message");  // stays in front
    Fake().regressionAnswers = c.answers;
    Fake().errorText = c.libraryText;
    engine.runState = c.runState;
    EXPECT_FLOAT_EQ(engine.DetectFaceSize(), -1.0f) << c.name;
    EXPECT_FALSE(engine.faceSizeMeasured) << c.name;
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.title, "Load Image Error") << c.name;
    // The newline is expected only when something was appended after "earlier message".
    EXPECT_EQ(error.text, std::string("earlier message") + (*c.queued ? "\n" : "") + c.queued) << c.name;
  }
}

// With one model name, or an empty second name, the answer is 0 and no regression is run.
TEST(DetectFaceSize, WithoutAPortraitScaleModelTheAnswerIsZero) {
  FakeLibraryEngine engine(100, 80);
  engine.modelNames = {"Tarsel"};
  EXPECT_FLOAT_EQ(engine.DetectFaceSize(), 0.0f);
  engine.modelNames = {"Tarsel", ""};
  EXPECT_FLOAT_EQ(engine.DetectFaceSize(), 0.0f);
  EXPECT_EQ(Fake().regressions, 0);
}

}  // namespace
}  // namespace tarsel
