// The interactive run: the main window with its OpenGL context and ImGui,
// placed where it was last time, the frame loop, and the teardown in order.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/photo_engine.h"
#include "engine/png_picture.h"
#include "platform/embedded_resources.h"
#include "platform/termination_signals.h"
#include "platform/text_conversion.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "ui/frame_loop.h"
#include "ui/monitor_tracker.h"
#include "ui/screen_state.h"
#include "ui/window_frame.h"
#include "ui/window_placement.h"

namespace tarsel {
namespace {

constexpr int kMinimumWindowWidth = 1280;
constexpr int kMinimumWindowHeight = 720;

void SetWindowIcon(SDL_Window* window) {
  std::optional<RgbaPicture> picture = DecodePngRgba(platform::FindEmbeddedResource(resources::kWindowIcon));
  if (!picture) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(picture->rgba.data(), picture->width, picture->height, 32,
                                                         picture->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// SDL falls back on drivers that draw into memory when it finds no display
// (no DISPLAY or WAYLAND_DISPLAY): a window there is seen by nobody, and the
// user could neither use nor close it.
bool DriverShowsWindows(const char* driver) {
  const std::string name = driver != nullptr ? driver : "";
  return !name.empty() && name != "offscreen" && name != "dummy";
}

// Moves the window onto the nearest monitor when it is on none of them (its
// monitor was unplugged since the position was stored).
void KeepWindowOnScreen(SDL_Window* window) {
  std::vector<ScreenRect> monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0) monitors.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
  }
  ScreenRect rect;
  SDL_GetWindowPosition(window, &rect.x, &rect.y);
  SDL_GetWindowSize(window, &rect.width, &rect.height);
  if (const auto moved = KeepOnScreen(rect, monitors)) SDL_SetWindowPosition(window, moved->x, moved->y);
}

// The window, its OpenGL context and ImGui, made in order and taken down in
// reverse by Close (also when an error leaves the run early).
class WindowSession {
 public:
  // A quiet session says nothing when it cannot be had: the window is being
  // made ahead of time, and the run that opens it for real tells the user.
  explicit WindowSession(PhotoEngine& engine, bool quiet = false) : engine_(engine), quiet_(quiet) {}
  ~WindowSession() { Close(); }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // False, with the reason on standard error, when the window or its OpenGL
  // 3.3 context cannot be had. A hidden window waits for Show.
  bool Open(bool hidden);
  void Show();
  void Close();

 private:
  bool Fail(const char* what) {
    if (!quiet_) std::fprintf(stderr, "Tarsel cannot open its window (%s): %s\n", what, SDL_GetError());
    Close();
    return false;
  }
  PhotoEngine& engine_;
  bool quiet_ = false;
  bool videoStarted_ = false;
  bool imguiStarted_ = false;
};

bool WindowSession::Open(bool hidden) {
  // SIGINT and SIGTERM close the window through the frame loop instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("video");
  videoStarted_ = true;
  if (!DriverShowsWindows(SDL_GetCurrentVideoDriver())) {
    SDL_SetError("no display was found (neither DISPLAY nor WAYLAND_DISPLAY names one)");
    return Fail("video");
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  WindowSettings& settings = engine_.windowSettings;
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (settings.maximized ? SDL_WINDOW_MAXIMIZED : 0) | (hidden ? SDL_WINDOW_HIDDEN : 0);
  engine_.window = SDL_CreateWindow(WideToUtf8(engine_.MakeWindowTitle()).c_str(), settings.x, settings.y,
                                    settings.width, settings.height, flags);
  if (engine_.window == nullptr) return Fail("window");
  SDL_SetWindowMinimumSize(engine_.window, kMinimumWindowWidth, kMinimumWindowHeight);
  SetWindowIcon(engine_.window);
  engine_.OnWindowResized();

  engine_.glContext = SDL_GL_CreateContext(engine_.window);
  if (engine_.glContext == nullptr) return Fail("OpenGL 3.3 context");
  SDL_GL_MakeCurrent(engine_.window, static_cast<SDL_GLContext>(engine_.glContext));
  // Where vertical sync is not offered the frame loop paces itself.
  SDL_GL_SetSwapInterval(1);
  if (!hidden) SDL_RaiseWindow(engine_.window);

  IMGUI_CHECKVERSION();
  engine_.imguiContext = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file is read or written
  ImGui::StyleColorsDark();
  imguiStarted_ = ImGui_ImplSDL2_InitForOpenGL(engine_.window, engine_.glContext);
  if (!imguiStarted_ || !ImGui_ImplOpenGL3_Init("#version 330 core")) return Fail("ImGui");

  KeepWindowOnScreen(engine_.window);
  engine_.textureUploadsEnabled = true;
  return true;
}

void WindowSession::Show() {
  SDL_ShowWindow(engine_.window);
  SDL_RaiseWindow(engine_.window);
}

void WindowSession::Close() {
  // From here on producers make no textures nobody would release.
  engine_.textureUploadsEnabled = false;
  if (engine_.glContext != nullptr) engine_.ReleaseTextures();
  if (engine_.imguiContext != nullptr) {
    if (imguiStarted_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      imguiStarted_ = false;
    }
    ImGui::DestroyContext(static_cast<ImGuiContext*>(engine_.imguiContext));
    engine_.imguiContext = nullptr;
    engine_.fonts.clear();
    Screens(engine_).uiResourcesLoaded = false;
  }
  engine_.ReleaseDeviceObjects();
  if (engine_.window != nullptr) {
    SDL_DestroyWindow(engine_.window);
    engine_.window = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Also ends what SDL started along the way (its desktop bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    videoStarted_ = false;
  }
}

}  // namespace

void PhotoEngine::PrepareWindow() {
  DiscardPreparedWindow();
  ReadWindowPlacement(productDescriptor.registryFolder, windowSettings);
  auto session = std::make_shared<WindowSession>(*this, true);
  if (!session->Open(true)) return;
  LoadUiResources();
  // What the first frame would make otherwise: the shaders and the font
  // texture.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  preparedWindow_ = std::move(session);
}

void PhotoEngine::DiscardPreparedWindow() { preparedWindow_.reset(); }

int PhotoEngine::RunWindow(void* module, SDL_Window* hostWindowHandle) {
  // From the start, so that a signal never finds the run half set up.
  const platform::TerminationRequestScope terminationRequests;
  hostWindow = hostWindowHandle;
  const std::wstring folder = productDescriptor.registryFolder;
  if (standalone) {
    const bool automaticOffered = !portraitScaleTexts[0].empty();
    portraitScaleOverride = ReadPortraitScaleOverride(folder, automaticOffered);
  }
  moduleInstance = module;
  // The settings show the devices, and a stale device choice is reset with
  // a toast of the first frame.
  AwaitDeviceList();
  auto session = std::static_pointer_cast<WindowSession>(std::exchange(preparedWindow_, nullptr));
  if (session) {
    // Made while the photo loaded, before its name was known.
    UpdateWindowTitle();
    session->Show();
  } else {
    // Only the window needs OpenGL; without it the user is told what is missing.
    if (!CheckWindowPrerequisites(prerequisiteLibraries, platform::GetUserLocaleName())) return kRunWindowUnavailable;
    ReadWindowPlacement(folder, windowSettings);
    session = std::make_shared<WindowSession>(*this);
    if (!session->Open(false)) return kRunWindowUnavailable;
  }
  {
    MonitorTracker monitors(window);
    LoadUiResources();
    // The photo was loaded before the window existed, for an unknown monitor.
    monitors.ApplyCurrentProfile(*this);
    RefreshView();

    RunFrameLoop(*this, monitors);
    // A file dialog still open belongs to the window that goes now.
    fileDialog.Close();

    // The frame's size is known for certain only once the window manager has
    // framed the window; by now it has.
    ReadFramePosition(window, windowSettings);
    WriteWindowPlacement(folder, windowSettings);
    if (runState == kRunNormal) runState = kRunStopped;
    // Every thread that makes textures ends before the last release: the
    // save step under way, the worker, then both batch threads with the list (its thumbnails go to the
    // release list). Nothing of the batch outlives the window.
    saveSession.WaitForStep();
    StopProcessingThread(false);
    try {
      batchQueue.Clear();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "The batch list could not be cleared: %s\n", error.what());
    }
    ReleaseTextures();
  }
  session->Close();
  if (standalone) WritePortraitScaleOverride(folder, portraitScaleOverride);
  toasts.Clear();
  return runState;
}

void PhotoEngine::OnWindowResized() {
  if (window == nullptr) return;
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (flags & SDL_WINDOW_MINIMIZED) return;
  windowSettings.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  windowSettings.width = windowSettings.clientWidth = width;
  windowSettings.height = windowSettings.clientHeight = height;
  if (!windowSettings.maximized) {
    windowSettings.savedWidth = width;
    windowSettings.savedHeight = height;
  }
  ReadFramePosition(window, windowSettings);
}

void PhotoEngine::UpdateWindowTitle() {
  if (window != nullptr) SDL_SetWindowTitle(window, WideToUtf8(MakeWindowTitle()).c_str());
}

void PhotoEngine::ReleaseDeviceObjects() {
  if (glContext == nullptr) return;
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
  glContext = nullptr;
}

}  // namespace tarsel
