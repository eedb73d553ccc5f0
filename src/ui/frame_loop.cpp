#include "ui/frame_loop.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/photo_engine.h"
#include "platform/termination_signals.h"
#include "ui/dropped_items.h"
#include "ui/frame_pacer.h"
#include "ui/gl_functions.h"
#include "ui/gpu_textures.h"
#include "ui/held_input.h"
#include "ui/monitor_tracker.h"
#include "ui/window_events.h"

namespace tarsel {
namespace {

using Clock = std::chrono::steady_clock;

// Drains the event queue; true when the window is to close. While the file
// dialog is open the window takes no input.
bool ProcessEvents(PhotoEngine& engine, MonitorTracker& monitors, HeldInput& heldInput, DropCollector& drops) {
  bool close = false;
  heldInput.Follow(engine.fileDialog.IsOpen());
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (drops.Take(engine, event)) continue;
    if (!heldInput.HoldsBack(event)) ImGui_ImplSDL2_ProcessEvent(&event);
    if (HandleWindowEvent(engine, event, monitors)) close = true;
  }
  return close;
}

void DrawAndPresent(PhotoEngine& engine) {
  ImGui::Render();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(engine.window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(engine.window);
}

int RefreshRate(SDL_Window* window) {
  SDL_DisplayMode mode;
  return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

bool RunStateKeepsWindowOpen(int runState) { return runState == kRunNormal || runState == kRunApplyWhileBusy; }

void RunFrameLoop(PhotoEngine& engine, MonitorTracker& monitors) {
  std::uint8_t frameCounter = 0;  // wraps from 255 to 0, which paces the save steps
  HeldInput heldInput;
  DropCollector drops;
  while (true) {
    const auto frameStart = Clock::now();
    if (ProcessEvents(engine, monitors, heldInput, drops) || platform::TerminationRequestScope::Requested()) break;
    if (!RunStateKeepsWindowOpen(engine.runState.load())) break;

    // Textures replaced during the last frame were drawn by it for the last time.
    engine.textureReleaseList.ReleaseAll(ReleaseGpuTexture);
    UploadViewTextures(engine);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    heldInput.MaskBackendInput();
    ImGui::NewFrame();
    engine.HandleNavigationKeys();
    if (SaveStepDue(engine.saveRequest, frameCounter)) engine.SaveImage(false);
    engine.DrawMainWindow(engine.windowSettings.clientWidth, engine.windowSettings.clientHeight);

    DrawAndPresent(engine);

    ++frameCounter;
    engine.ProcessPendingActions();
    if (monitors.ApplyPendingChange(engine)) RefreshViewsForNewMonitor(engine);
    monitors.ApplyDpiChange(engine);

    const auto pause = PauseAfterFrame(Clock::now() - frameStart, RefreshRate(engine.window));
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}

}  // namespace tarsel
