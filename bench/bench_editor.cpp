// The editor on a 24-megapixel photo: one frame of painting with the brush
// at radius 100 on the GUI thread (the whole frame in the headless harness,
// and the brush segment alone), the worker's copy of the mask after a stroke
// and after a fill, and the time from a strength change and from a mask fill
// to its re-blended picture, and from a brush segment to its mask preview,
// being ready for the screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/photo_creator.h"
#include "test_support/screen_harness.h"
#include "test_support/test_photos.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// The tool with a 24-megapixel photo shown and a network output that stays
// valid, as after the first prediction: every later pass is a blend.
class EditorScene : public PhotoCreator {
 public:
  EditorScene() : PhotoCreator(true), network_(static_cast<std::size_t>(kPixels) * 4) {
    ImageBuffer& photo = imageHandler.image;
    if (!photo.Allocate(kWidth, kHeight, 3)) std::abort();
    for (std::int64_t i = 0; i < kPixels * 3; ++i) photo.data[i] = 0.4f + 0.5f * static_cast<float>(i % 13) / 13;
    for (std::size_t i = 0; i < network_.size(); ++i) network_[i] = i % 4 == 3 ? 1.0f : 0.3f;
    hasPortraitScaleOptions = false;  // no portrait-scale model here
    if (!SetDisplayImage(photo)) std::abort();
    networkOutput = {kWidth, kHeight, 4, network_.data()};
    predictor.resultValid = true;
    predictor.lastPredictionTileCount = predictor.tileCount.load();
    processingRunning = false;
  }
  ~EditorScene() override { StopProcessingThread(false); }
  void StartProcessingThread(bool markRunning) override {
    if (startWorkers) PhotoCreator::StartProcessingThread(markRunning);
  }
  // The GUI thread's figures leave the worker out.
  bool startWorkers = false;

 private:
  std::vector<float> network_;
};

EditorScene& Scene() {
  static EditorScene scene;
  return scene;
}

// A brush stroke at radius 100 along photo row 2000, 100 photo pixels a
// segment, back to its start at the right.
class BrushStroke {
 public:
  explicit BrushStroke(EditorScene& engine) : engine_(engine) {
    engine.maskTool = kMaskToolBrush;
    engine.brushRadius = 100;
    engine.PaintMaskStroke(stroke_, x_, 2000, false, false);
  }
  void NextSegment() {
    x_ = x_ + 100 > 5500 ? 500 : x_ + 100;
    engine_.PaintMaskStroke(stroke_, x_, 2000, true, false);
  }

 private:
  EditorScene& engine_;
  MaskStroke stroke_;
  int x_ = 500;
};

// Whole frames of the main window while the brush is dragged across the
// photo at zoom 1 (each frame ~100 photo pixels on) and zoom 3 (~11).
void BM_PaintedFrame24MP(benchmark::State& state) {
  EditorScene& engine = Scene();
  test::ScreenHarness ui(engine);
  engine.RefreshView();
  engine.processingRunning = false;
  engine.predictor.resultValid = true;  // the network output stays the photo's
  engine.maskTool = kMaskToolBrush;
  engine.brushRadius = 100;
  Screens(engine).viewZoom = engine.zoomTarget = static_cast<float>(state.range(0));
  ui.Frames(3);
  const float left = Screens(engine).viewOriginX + 20, right = left + 600;
  float x = left;
  ui.MoveMouse(ImVec2(x, 300));
  ui.Frame();
  ui.MouseDown(0);
  for (auto _ : state) {
    x = x + 15 > right ? left : x + 15;
    ui.MoveMouse(ImVec2(x, 300));
    ui.Frame();
  }
  ui.MouseUp(0);
  ui.Frame();
  if (!engine.maskWork.Unsaved()) state.SkipWithError("nothing was painted");
}
BENCHMARK(BM_PaintedFrame24MP)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One brush segment of 100 photo pixels at radius 100, lock and marking
// included: the mask work of a painted frame.
void BM_BrushSegment24MP(benchmark::State& state) {
  BrushStroke stroke(Scene());
  for (auto _ : state) stroke.NextSegment();
}
BENCHMARK(BM_BrushSegment24MP)->Unit(benchmark::kMicrosecond);

// The worker's copy of the mask at the start of a pass: after one brush
// segment (the rows it touched), and after a fill or inversion (all of it).
void BM_MaskSnapshot24MP(benchmark::State& state) {
  EditorScene& engine = Scene();
  const bool whole = state.range(0) != 0;
  BrushStroke stroke(engine);
  engine.maskSnapshot.Take(engine.mask, kWidth);
  for (auto _ : state) {
    state.PauseTiming();
    if (whole) {
      auto lock = engine.maskSnapshot.Lock();
      engine.maskSnapshot.MarkAll();
    } else {
      stroke.NextSegment();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine.maskSnapshot.Take(engine.mask, kWidth));
  }
  state.counters["B/px"] = 1.0;  // the copy: one byte per photo pixel
}
BENCHMARK(BM_MaskSnapshot24MP)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Runs `change` on the GUI thread and times it with the frame's decision,
// which starts the worker, until the worker's new picture is in the processed
// view's slot (the next frame draws it). Between the changes the picture is
// settled as the GUI thread settles it for drawing (its memory let go as
// after an upload).
void TimeChangeToPicture(benchmark::State& state, EditorScene& engine, const std::function<void()>& change) {
  engine.textureUploadsEnabled = true;  // the views are made as in a window
  engine.startWorkers = true;
  for (auto _ : state) {
    const Texture* before = engine.processedTexture.Peek();
    change();
    engine.Redraw();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine.processedTexture.Peek() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (engine.processedTexture.Peek() == before) {
      state.SkipWithError(engine.errorQueue.Peek().text.c_str());
      break;
    }
    state.PauseTiming();
    engine.StopProcessingThread(false);
    engine.processedTexture.SettleForDrawing(engine.textureReleaseList, [](Texture& texture) {
      texture.DropPixels();
      return true;
    });
    engine.textureReleaseList.ReleaseAll([](std::uint32_t) {});
    state.ResumeTiming();
  }
  engine.startWorkers = false;
  engine.textureUploadsEnabled = false;
}

// Gives the scene the monitor transform of an Adobe RGB photo on the sRGB
// monitor (every display pixel transformed) when `adobe`, else none; false
// when that could not be had.
bool UseProfile(EditorScene& engine, bool adobe) {
  const std::vector<std::uint8_t> profile = adobe ? test::AdobeRgbProfile() : std::vector<std::uint8_t>{};
  bool failed = false;
  std::string message;
  engine.imageHandler.SetupColorManagement(profile.data(), profile.size(), nullptr, failed, message);
  return !failed && (engine.imageHandler.rgbaTransform != nullptr) == adobe;
}

// A strength change to its re-blended picture in the monitor's colours, as
// the slider makes them one after another: the inputs of the blend stay, so
// the picture comes from the strength planes of the blend before (one
// untimed change first makes them). Argument 0: a photo in the monitor's
// colours; 1: an Adobe RGB photo on the sRGB monitor.
void BM_StrengthChangeToPicture24MP(benchmark::State& state) {
  EditorScene& engine = Scene();
  if (!UseProfile(engine, state.range(0) != 0)) {
    state.SkipWithError("no colour transform");
    return;
  }
  engine.maskTool = kMaskToolPan;
  engine.previewMode = false;
  float strength = 0.3f;
  const auto change = [&] {
    strength = strength > 0.8f ? 0.3f : strength + 0.1f;
    engine.SetEffectStrength(strength);
  };
  engine.textureUploadsEnabled = true;
  change();
  engine.UpdateImage(true, {}, true);
  TimeChangeToPicture(state, engine, change);
  UseProfile(engine, false);
}
BENCHMARK(BM_StrengthChangeToPicture24MP)->ArgName("adobe")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A fill of the whole mask to its re-blended picture (the pan tool): the
// first blend of new inputs, which blends all 24 megapixels into the result
// and the picture, and fills the strength planes for the changes after it.
void BM_MaskFillToPicture24MP(benchmark::State& state) {
  EditorScene& engine = Scene();
  engine.maskTool = kMaskToolPan;
  engine.previewMode = false;
  std::uint8_t fill = 200;
  TimeChangeToPicture(state, engine, [&] {
    fill = fill == 200 ? 255 : 200;
    engine.FillMask(fill);
  });
}
BENCHMARK(BM_MaskFillToPicture24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A brush segment (radius 100) to the mask preview that the brush shows.
void BM_BrushSegmentToPreview24MP(benchmark::State& state) {
  EditorScene& engine = Scene();
  BrushStroke stroke(engine);
  TimeChangeToPicture(state, engine, [&] { stroke.NextSegment(); });
  engine.maskTool = kMaskToolPan;
}
BENCHMARK(BM_BrushSegmentToPreview24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace tarsel
