// A test helper run under a virtual X server by the window tests.
//
//   tarsel_window_probe run PHOTO...
//     Runs the program as main does, with the photos on its command line, with
//     these differences: the inference library counts as loaded without being
//     loaded (the window does not need it), the update step leaves the photo
//     as its own result, the running flag that showing a photo raises is
//     lowered at once, as the processing worker would lower it after its
//     pass, and a frame is dumped when the environment asks for it
//     (frame_dump.h). When the window's run ends, the UI scale it ended
//     with is printed as "ui scale <value>" and the window position it stored
//     as "placement <x>,<y>", and whether the settings dialog was ever shown
//     as "settings dialog shown <yes|no>". Each time the window comes to rest
//     with the photo shown (it woke twice after a frame without drawing
//     another), it prints "at rest with the photo shown" at once: a test's
//     next input waits for it, not for a time.
//
//   tarsel_window_probe run-profiled PHOTO
//     The same, with the dumped frame counted from the first frame drawn
//     after a monitor profile was applied: it shows the photo in the
//     profile's colours however long the profile takes to arrive.
//
//   tarsel_window_probe run-rescaled PHOTO
//     The same; once a frame has shown the photo, the desktop's DPI becomes
//     144 (the probe publishes "Xft.dpi" on the root window, as xrdb -merge
//     does), and the dumped frame is counted from the first frame drawn at
//     another UI scale: it shows the window rescaled however slow the machine.
//
//   tarsel_window_probe editor PHOTO
//     The same with the editor as a user leaves it for a look: the brush
//     tool with a radius of 20 pixels, the zoom at 2 and the mouse moved to
//     (700, 300) of the window, where the brush ring follows it.
//
//   tarsel_window_probe run-slow PHOTO
//     The same with a running flag that only the worker lowers, as the
//     program's own does, and an update step that lasts until the progress
//     dialog has been shown for 60 frames; it then ends while a frame is
//     being drawn, after the dialog (the moment a quick ending wins the race
//     with the frame that shows it), and prints "update ended". When the window's run ends it prints whether the progress dialog was ever shown
//     and whether the last frame drawn showed it, as "progress dialog shown
//     <yes|no>, in the last frame <yes|no>".
//
//   tarsel_window_probe run-slow-save PHOTO
//     The same, where the first frame with the photo asks for "Save", and
//     the save's output request lasts until the progress dialog has been
//     shown for 60 frames (or the window closes); the update step is as in
//     "run-at-rest", so the window rests once the save is over. The dumped frame is counted
//     from the frame that starts the save; "save written" is printed once
//     the file is. When the window's run ends it
//     prints what "run-slow" prints and whether the save wrote its file, as
//     "last save written <yes|no>".
//
//   tarsel_window_probe run-at-rest PHOTO
//     The same with an update step that takes the photo's change as a
//     prediction does, so that the window rests between inputs as the
//     program's own does (the "run" one draws every frame).
//
//   tarsel_window_probe run-to-paint PHOTO
//     The same as "run-at-rest"; the question before the painted mask is let
//     go, when the window is closed, is answered "Discard". When the window's
//     run ends it prints which photo columns the mask was changed in (its
//     bytes below full effect), as "mask changed in columns <first>..<last>",
//     or "mask unchanged". The first frame drawn after the mouse moved
//     prints "drawn after the mouse moved to <x>,<y>", the first drawn with
//     its left button down "drawn with the button down", and the first after
//     it is released "drawn with the button up".
//
//   tarsel_window_probe run-batch PHOTO...
//     The same with the start screen, where the first frame opens the photos
//     as a batch and starts it. When the window's run ends, what is left of
//     the batch is printed as "batch after window: <entries> entries, <n>
//     threads".
//
//   tarsel_window_probe run-list PHOTO...
//     The same with the start screen, where the first frame lists the
//     photos as a batch, as a file dialog's answer does, and the window
//     rests once their thumbnails are in. When the window's run ends it
//     prints whether the last frame drawn showed a vertical scrollbar beside
//     the cards, as "strip scrollbar in the last frame <yes|no>".
//
//   tarsel_window_probe run-drop PHOTO...
//     The same with the start screen, where the first frame drops the photos
//     on the window: SDL's drop events are pushed into its event queue as the
//     desktop's drag and drop delivers them.
//
//   tarsel_window_probe run-browse
//     The same with the start screen, where the first frame asks for the file
//     dialog as "Browse images" does; the deferred actions run as the
//     program's own do. Once the window rests with the dialog open (it woke
//     twice to look for the answer without drawing a frame) it prints "at
//     rest with the file dialog open" at once. When the window's run ends it
//     prints how many frames were drawn while the dialog was open, as "frames
//     with the file dialog open: <n>".
//
//   tarsel_window_probe set-profile FILE
//     Publishes FILE as the monitor's ICC profile on the root window, the way
//     a colour manager does, and ends. (The X server must keep it: -noreset.)
//
//   tarsel_window_probe set-output-profile FILE
//     The same on every RandR output that shows a part of the screen, the way
//     a colour manager publishes per-output profiles.
//
//   tarsel_window_probe wait-window TITLE-PREFIX
//     Waits (up to 30 seconds) for a window whose title starts with the prefix
//     and prints its id.
//
//   tarsel_window_probe close-window TITLE-PREFIX
//     The same, then asks that window to close, as a window manager's close
//     button does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "engine/photo_creator.h"
#include "desktop_input.h"
#include "frame_dump.h"
#include "ui/screen_state.h"

namespace {

enum class FirstFrame { kNothing, kOpenBatch, kList, kDrop, kBrowse };
enum class Scene {
  kAsOpened,
  kEditorZoomed,
  kSlowUpdate,
  kSlowSave,
  kAfterMonitorProfile,
  kAfterDpiChange,
  kAtRest,
  kToPaint,
  kSlowLoad
};

// Whether the batch strip drawn in the frame being built shows a vertical
// scrollbar (the cards' row is never higher than the strip).
bool StripScrollbarDrawn() {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (window->Active && std::strstr(window->Name, "/##showbatchimages") != nullptr) return window->ScrollbarY;
  }
  return false;
}

// Whether the frame being built draws the dialog `name` (and shows it: a
// window that sizes itself is hidden in its first frame).
bool DialogDrawn(const char* name) {
  const ImGuiWindow* dialog = ImGui::FindWindowByName(name);
  return dialog != nullptr && dialog->Active && !dialog->Hidden;
}

// Publishes `dpi` as the desktop's "Xft.dpi" in the root window's resources,
// in place of any resources there.
bool PublishDesktopDpi(int dpi) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

class ProbeEngine : public tarsel::PhotoCreator {
 public:
  explicit ProbeEngine(std::vector<std::filesystem::path> batchPhotos = {}, FirstFrame first = FirstFrame::kNothing,
                       Scene scene = Scene::kAsOpened)
      : PhotoCreator(true), batchPhotos_(std::move(batchPhotos)), first_(first), scene_(scene) {}
  bool LoadInferenceLibraries(void*, void*, int) override { return true; }
  bool LoadModels(int, bool) override { return true; }
  // The slow-load scene: the photo, decoded, waits to be shown until the
  // window made meanwhile has its view's texture ready (which it says once).
  bool SetDisplayImage(tarsel::ImageBuffer& image) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (scene_ == Scene::kSlowLoad && !viewTextureAhead_ && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return PhotoCreator::SetDisplayImage(image);
  }
  bool PrepareViewTexture() override {
    const bool done = PhotoCreator::PrepareViewTexture();
    const auto& ahead = tarsel::Screens(*this).viewTextureAhead;
    if (ahead.name != 0 && !viewTextureAhead_) {
      std::printf("view texture made ahead %dx%d\n", ahead.width, ahead.height);
      viewTextureAhead_ = true;
    }
    return done;
  }
  // Without the library there is no result: the photo as the views show it
  // stands in for it (and no failure is reported in every frame).
  bool UpdateImage(bool applyToDisplay, tarsel::HostProgressCallback, bool) override {
    if (scene_ == Scene::kSlowUpdate || scene_ == Scene::kSlowSave || scene_ == Scene::kAtRest ||
        scene_ == Scene::kToPaint) {
      // As a prediction does when it begins.
      predictor.imageDirty = false;
      predictor.lastPredictionTileCount = predictor.tileCount.load();
    }
    if (scene_ == Scene::kSlowUpdate) {
      // It stops when cancelled.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!finishUpdate_ && !predictor.cancelRequested && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (applyToDisplay) UploadImageTexture(displayImage, processedTexture);
    predictor.resultValid = true;
    return true;
  }
  // The save's output request, on whatever thread performs the step: slow
  // in the slow-save scene; the photo's result is its work images as they are.
  bool GetOutputImage(tarsel::SharedImage& output, tarsel::HostProgressCallback progressCallback) override {
    if (scene_ == Scene::kSlowSave) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!finishUpdate_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      resultComposed = true;
    }
    return PhotoCreator::GetOutputImage(output, std::move(progressCallback));
  }
  void DrawMainWindow(int width, int height) override {
    if (scene_ == Scene::kEditorZoomed && imageHandler.image.HasPixels()) {
      maskTool = tarsel::kMaskToolBrush;
      brushRadius = 20;
      zoomTarget = 2.0f;
      if (!mouseMoved_) SDL_WarpMouseInWindow(window, 700, 300);
      mouseMoved_ = true;
    }
    if (scene_ == Scene::kSlowSave && !saveAsked_ && imageHandler.image.HasPixels()) {
      pendingAction = tarsel::PendingAction::kSave;  // "Save"
      deferredActions_ = saveAsked_ = true;
    }
    PhotoCreator::DrawMainWindow(width, height);
    if (scene_ == Scene::kToPaint) {
      if (discardQuestion.Pending()) discardQuestion.Answer(tarsel::DiscardAnswer::kDiscard);
      SayWhatTheFrameDrewOfTheMouse();
    }
    progressInLastFrame_ = DialogDrawn("###progress");
    stripScrollbarInLastFrame_ = StripScrollbarDrawn();
    settingsEverShown_ = settingsEverShown_ || DialogDrawn("##Settings");
    if (fileDialog.IsOpen()) ++framesWithFileDialog_;
    progressEverShown_ = progressEverShown_ || progressInLastFrame_;
    if (scene_ == Scene::kSlowSave && progressInLastFrame_ && ++progressFrames_ == 60) finishUpdate_ = true;
    if (scene_ == Scene::kSlowUpdate && progressInLastFrame_ && ++progressFrames_ == 60) {
      finishUpdate_ = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (busyCounter.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::printf("update ended\n");
      std::fflush(stdout);
    }
    if (first_ == FirstFrame::kOpenBatch) {
      OpenFileList(batchPhotos_);
      StartBatchThread();
    } else if (first_ == FirstFrame::kList) {
      OpenFileList(batchPhotos_);
    } else if (first_ == FirstFrame::kDrop) {
      tarsel::test::PushDrop(window, batchPhotos_);
    } else if (first_ == FirstFrame::kBrowse) {
      pendingAction = tarsel::PendingAction::kOpenDialog;
      deferredActions_ = true;
    }
    first_ = FirstFrame::kNothing;
    saveStarted_ = saveStarted_ || saveSession.request.confirmed;
    if (scene_ == Scene::kSlowSave && !saveWrittenSaid_ && lastSaveSucceeded) {
      std::printf("save written\n");
      std::fflush(stdout);
      saveWrittenSaid_ = true;
    }
    if (scene_ == Scene::kAfterDpiChange && !scaleBeforeDpiChange_ && imageHandler.image.HasPixels() &&
        PublishDesktopDpi(144)) {
      scaleBeforeDpiChange_ = uiScale;
    }
    const bool counting = scene_ == Scene::kAfterMonitorProfile ? !imageHandler.monitorProfilePath.empty()
                          : scene_ == Scene::kAfterDpiChange    ? scaleBeforeDpiChange_ && uiScale != *scaleBeforeDpiChange_
                          : scene_ == Scene::kSlowSave          ? saveStarted_
                                                                : true;
    frameDump_.OnFrameBuilt(counting);
  }
  // The frame loop asks once after each frame, then once each time it
  // wakes without drawing one.
  bool IsBusy() const override {
    if (++busyChecksSinceFrame_ == 3) {
      if (fileDialog.IsOpen()) std::printf("at rest with the file dialog open\n");
      if (imageHandler.image.HasPixels()) std::printf("at rest with the photo shown\n");
      std::fflush(stdout);
    }
    return PhotoCreator::IsBusy();
  }
  void ProcessPendingActions() override {
    if (deferredActions_) PhotoCreator::ProcessPendingActions();
    busyChecksSinceFrame_ = 0;
    if (scene_ == Scene::kToPaint) discardQuestion.Follow();  // carries the answer out
    if (scene_ != Scene::kSlowUpdate) processingRunning = false;
    if (frameDump_.Done() && !quitSent_) {
      finishUpdate_ = true;  // nothing waits for a save step that is no longer watched
      // Closes the window the way the desktop's close button does.
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      quitSent_ = SDL_PushEvent(&quit) == 1;
    }
  }
  int RunWindow(void* module, SDL_Window* host) override {
    const int runState = PhotoCreator::RunWindow(module, host);
    if (watchingMotion_) SDL_DelEventWatch(&ProbeEngine::NoteMotion, this);
    std::printf("ui scale %g\nplacement %d,%d\n", static_cast<double>(uiScale), windowSettings.x, windowSettings.y);
    const int threads = static_cast<int>(batchQueue.batchThread.joinable()) + batchQueue.previewThread.joinable();
    std::printf("batch after window: %zu entries, %d threads\n", batchQueue.Size(), threads);
    std::printf("frames with the file dialog open: %d\n", framesWithFileDialog_);
    std::printf("progress dialog shown %s, in the last frame %s\n", progressEverShown_ ? "yes" : "no",
                progressInLastFrame_ ? "yes" : "no");
    std::printf("settings dialog shown %s\n", settingsEverShown_ ? "yes" : "no");
    std::printf("last save written %s\n", lastSaveSucceeded ? "yes" : "no");
    std::printf("strip scrollbar in the last frame %s\n", stripScrollbarInLastFrame_ ? "yes" : "no");
    if (scene_ == Scene::kToPaint) PrintMaskChange();
    return runState;
  }

 private:
  // Motion events as SDL queues them, before the window takes them in.
  static int NoteMotion(void* probe, SDL_Event* event) {
    if (event->type == SDL_MOUSEMOTION) {
      auto* self = static_cast<ProbeEngine*>(probe);
      self->movedTo_ = {event->motion.x, event->motion.y};
    }
    return 1;
  }
  void SayWhatTheFrameDrewOfTheMouse() {
    if (!watchingMotion_) watchingMotion_ = (SDL_AddEventWatch(&ProbeEngine::NoteMotion, this), true);
    if (movedTo_) {
      std::printf("drawn after the mouse moved to %d,%d\n", movedTo_->first, movedTo_->second);
      movedTo_.reset();
    }
    const bool down = ImGui::GetIO().MouseDown[0];
    if (down != buttonDownDrawn_) std::printf("drawn with the button %s\n", down ? "down" : "up");
    buttonDownDrawn_ = down;
    std::fflush(stdout);
  }

  void PrintMaskChange() const {
    const int width = inputImage.width;
    int first = -1, last = -1;
    for (std::size_t i = 0; width > 0 && i < mask.size(); ++i) {
      if (mask[i] == 255) continue;
      const int column = static_cast<int>(i % static_cast<std::size_t>(width));
      if (first < 0 || column < first) first = column;
      if (column > last) last = column;
    }
    if (first < 0) {
      std::printf("mask unchanged\n");
    } else {
      std::printf("mask changed in columns %d..%d\n", first, last);
    }
  }

  std::vector<std::filesystem::path> batchPhotos_;
  FirstFrame first_;
  Scene scene_;
  bool mouseMoved_ = false;
  bool progressEverShown_ = false;
  bool progressInLastFrame_ = false;
  bool settingsEverShown_ = false;
  bool stripScrollbarInLastFrame_ = false;
  int progressFrames_ = 0;
  int framesWithFileDialog_ = 0;
  std::optional<float> scaleBeforeDpiChange_;
  mutable std::atomic<int> busyChecksSinceFrame_{0};
  std::atomic<bool> finishUpdate_{false};
  std::atomic<bool> viewTextureAhead_{false};
  bool deferredActions_ = false;
  bool saveAsked_ = false;
  bool saveStarted_ = false;
  bool saveWrittenSaid_ = false;
  bool watchingMotion_ = false;
  bool buttonDownDrawn_ = false;
  std::optional<std::pair<int, int>> movedTo_;
  tarsel::test::FrameDump frameDump_ = tarsel::test::FrameDump::FromEnvironment();
  bool quitSent_ = false;
};

// Publishes the profile in `file` on the root window, or on every output
// that has a CRTC.
bool PublishMonitorProfile(const char* file, bool onOutputs) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom property = XInternAtom(display, "_ICC_PROFILE", False);
  const Window root = DefaultRootWindow(display);
  int published = 0;
  if (!onOutputs) {
    XChangeProperty(display, root, property, XA_CARDINAL, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    published = 1;
  } else if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
    for (int i = 0; i < resources->noutput; ++i) {
      XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
      if (info != nullptr && info->crtc != None) {
        XRRChangeOutputProperty(display, resources->outputs[i], property, XA_CARDINAL, 8, PropModeReplace,
                                bytes.data(), static_cast<int>(bytes.size()));
        ++published;
      }
      if (info != nullptr) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return published > 0;
}

int Run(int argc, char** argv, Scene scene) {
  std::vector<std::string> args{"tarsel"};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  return tarsel::RunApplicationWith(tarsel::OwnedEngine(new ProbeEngine({}, FirstFrame::kNothing, scene)), args,
                                    tarsel::StandardConsole());
}

int RunWithFirstFrame(int argc, char** argv, FirstFrame first) {
  std::vector<std::filesystem::path> photos(argv + 2, argv + argc);
  return tarsel::RunApplicationWith(tarsel::OwnedEngine(new ProbeEngine(std::move(photos), first)), {"tarsel"}, tarsel::StandardConsole());
}

Window FindWindowTitled(Display* display, Window parent, const std::string& prefix) {
  Window root = 0, parentOut = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0) found = children[i];
      XFree(name);
    }
    if (found == 0) found = FindWindowTitled(display, children[i], prefix);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// A window may go while the tree is walked: the error about it is no reason
// to stop looking (the default handler ends the program).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Window WaitForWindow(Display* display, const std::string& prefix) {
  XSetErrorHandler(IgnoreXError);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Window window = 0;
  while ((window = FindWindowTitled(display, DefaultRootWindow(display), prefix)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Let it draw a few frames first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return window;
}

int WaitWindow(const std::string& prefix) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 91;
  const Window window = WaitForWindow(display, prefix);
  XCloseDisplay(display);
  if (window == 0) return 92;
  std::printf("%lu\n", window);
  return 0;
}

int CloseWindow(const std::string& prefix) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 91;
  const Window window = WaitForWindow(display, prefix);
  if (window == 0) return 92;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run") return Run(argc, argv, Scene::kAsOpened);
  if (mode == "run-profiled") return Run(argc, argv, Scene::kAfterMonitorProfile);
  if (mode == "run-rescaled") return Run(argc, argv, Scene::kAfterDpiChange);
  if (mode == "editor") return Run(argc, argv, Scene::kEditorZoomed);
  if (mode == "run-slow") return Run(argc, argv, Scene::kSlowUpdate);
  if (mode == "run-slow-load") return Run(argc, argv, Scene::kSlowLoad);
  if (mode == "run-at-rest") return Run(argc, argv, Scene::kAtRest);
  if (mode == "run-to-paint") return Run(argc, argv, Scene::kToPaint);
  if (mode == "run-slow-save") return Run(argc, argv, Scene::kSlowSave);
  if (mode == "run-batch") return RunWithFirstFrame(argc, argv, FirstFrame::kOpenBatch);
  if (mode == "run-drop") return RunWithFirstFrame(argc, argv, FirstFrame::kDrop);
  if (mode == "run-list") return RunWithFirstFrame(argc, argv, FirstFrame::kList);
  if (mode == "run-browse") return RunWithFirstFrame(argc, argv, FirstFrame::kBrowse);
  if (mode == "set-profile" && argc == 3) return PublishMonitorProfile(argv[2], false) ? 0 : 90;
  if (mode == "set-output-profile" && argc == 3) return PublishMonitorProfile(argv[2], true) ? 0 : 90;
  if (mode == "wait-window" && argc == 3) return WaitWindow(argv[2]);
  if (mode == "close-window" && argc == 3) return CloseWindow(argv[2]);
  std::fprintf(stderr,
               "usage: %s run PHOTO... | run-slow-load PHOTO | run-profiled PHOTO | run-rescaled PHOTO | editor PHOTO | run-slow PHOTO | run-slow-save PHOTO | run-at-rest PHOTO | run-to-paint PHOTO | run-batch PHOTO... | run-list PHOTO... | run-drop PHOTO... | run-browse | set-profile FILE | set-output-profile FILE | wait-window PREFIX | "
               "close-window PREFIX\n",
               argv[0]);
  return 2;
}
