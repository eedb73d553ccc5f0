// The editor on a 24-megapixel photo: one frame of painting with the brush
// at radius 100 on the GUI thread (the whole frame in the headless harness,
// and the brush segment alone), the worker's copy of the mask after a stroke
// and after a fill, and the time from a strength change and from a mask fill
// to its re-blended picture, and from a brush segment to its mask preview,
// being ready for the screen; and, in the real window (under a display,
// such as xvfb-run's), a step of the strength slider dragged with the mouse
// to the frame that shows it drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/photo_creator.h"
#include "platform/settings_store.h"
#include "test_support/scoped_environment.h"
#include "test_support/screen_harness.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "ui/item_notes.h"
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
    OwnedImage& photo = imageHandler.image;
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

// The window of the editor with the scene's photo, fitted whole in view,
// through the program's own frame loop, where the strength slider is dragged
// with the desktop's mouse (xdotool, as a user's hand): one step at a time,
// each timed from the start of the frame that takes it to the end of the
// frame that first draws the picture at the new strength, the graphics
// driver's work included.
class SliderWindow : public EditorScene, public ItemObserver {
 public:
  // `adobe`: the photo is an Adobe RGB one, every view pixel goes through
  // the monitor transform.
  SliderWindow(int steps, bool adobe) : steps_(steps) {
    startWorkers = true;
    if (!adobe) return;
    imageHandler.iccProfile = test::AdobeRgbProfile();
    if (!UseProfile(*this, true)) std::abort();
  }

  // The network output stays the scene's: the view refresh that opens the
  // window marks it out of date, and no library is loaded to make it again.
  bool RunPrediction(int, int, bool, const ImageBuffer*) override {
    predictor.resultValid = true;
    predictor.imageDirty = false;
    predictor.lastPredictionTileCount = predictor.tileCount.load();
    return true;
  }

  void OnItem(ImGuiID, const char* label, const ImRect& rect) override {
    if (std::string(label) == "##alpha") slider_ = rect;
  }

  void DrawMainWindow(int width, int height) override {
    if (!observing_) {
      SetItemObserver(this);
      observing_ = true;
    }
    const auto frameStart = std::chrono::steady_clock::now();
    const Texture* shownBefore = processedTexture.Peek();
    const float strengthBefore = effectStrength;
    PhotoCreator::DrawMainWindow(width, height);
    if (!stepping_ && effectStrength != strengthBefore) {  // this frame took a step of the drag
      stepping_ = true;
      stepStart_ = frameStart;
      before_ = shownBefore;
    }
    const Texture* drawn = processedTexture.Peek();
    if (stepping_ && drawn != before_ && drawn != nullptr && drawn->GpuName() != 0) drawnNew_ = true;
  }

  // Right after the frame was handed to the display.
  void ProcessPendingActions() override {
    PhotoCreator::ProcessPendingActions();
    if (drawnNew_) {
      // Until the driver has drawn it: a software driver draws at the swap,
      // a GPU later.
      using Finish = void (*)();
      if (const auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"))) finish();
      samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart_).count());
      stepping_ = drawnNew_ = false;
      moved_ = false;
      quietFrames_ = 0;
    }
    RequestRedraw();  // frames go on, as under a hand on the mouse
    if (moved_ || stepping_ || !slider_ || !Settled()) return;
    const int step = static_cast<int>(samples.size());
    if (step == steps_) {
      Mouse("mouseup 1");
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    // Along the slider's middle, from a fifth of its width, a little further
    // each step.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    const float along = 0.2f + 0.6f * static_cast<float>(step % 12) / 12.0f;
    const int px = x + static_cast<int>(slider_->Min.x + along * slider_->GetWidth());
    const int py = y + static_cast<int>(slider_->GetCenter().y);
    Mouse("mousemove " + std::to_string(px) + " " + std::to_string(py) + (step == 0 ? " mousedown 1" : ""));
    moved_ = true;
  }

  std::vector<double> samples;  // seconds per step

 private:
  // The desktop's mouse; xdotool runs beside the window.
  static void Mouse(const std::string& commands) {
    const std::string line = "xdotool " + commands + " &";
    if (std::system(line.c_str()) != 0) std::fprintf(stderr, "could not run: %s\n", line.c_str());
  }

  // The last step's work is over, and a few frames went by.
  bool Settled() {
    if (IsBusy() || busyCounter.load() > 0 || predictor.processAgain || viewChanged) {
      quietFrames_ = 0;
      return false;
    }
    return ++quietFrames_ > 5;
  }

  int steps_;
  bool observing_ = false;
  std::optional<ImRect> slider_;
  bool moved_ = false, stepping_ = false, drawnNew_ = false;
  int quietFrames_ = 0;
  const Texture* before_ = nullptr;
  std::chrono::steady_clock::time_point stepStart_;
};

// A step of the strength slider to its drawn frame at 24 megapixels, the
// whole photo in view in a 1280 × 720 window (the program's smallest), for
// a photo in the monitor's colours (argument 0) and an Adobe RGB one on the
// sRGB monitor (1). Needs a display and xdotool: xvfb-run -a -s "-screen 0
// 1920x1080x24" bench_editor --benchmark_filter=SliderStep.
void BM_SliderStepToDrawnFrame24MP(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const test::ScratchFolder home("bench-slider");
  test::ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", (home / "config").string());
  environment.Set("TEMP", home.path().string());
  for (const char* side : {"width", "height"})
    platform::WriteSettingsValue("Lumevo Tarsel", side, side[0] == 'w' ? "1280" : "720");
  constexpr int kSteps = 20;
  std::vector<double> samples;
  {
    // Its own scene: the window's run takes the photo's textures with it.
    SliderWindow window(kSteps, state.range(0) != 0);
    window.RunWindow(nullptr, nullptr);
    samples = window.samples;
  }
  if (samples.size() != static_cast<std::size_t>(kSteps)) {
    state.SkipWithError("the window ended before every step was drawn");
    return;
  }
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(samples[i++ % samples.size()]);
  state.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
  state.counters["max_ms"] = sorted.back() * 1e3;
  state.counters["first_ms"] = samples.front() * 1e3;
}
BENCHMARK(BM_SliderStepToDrawnFrame24MP)
    ->ArgName("adobe")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarsel
