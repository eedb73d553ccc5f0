#include "ui/frame_loop.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "engine/photo_engine.h"
#include "platform/termination_signals.h"
#include "ui/dropped_items.h"
#include "ui/frame_pacer.h"
#include "ui/frame_schedule.h"
#include "ui/gl_functions.h"
#include "ui/gpu_textures.h"
#include "ui/held_input.h"
#include "ui/key_taps.h"
#include "ui/monitor_tracker.h"
#include "ui/pointer_from_events.h"
#include "ui/ui_scale.h"
#include "ui/window_events.h"

namespace tarsel {
namespace {

using Clock = std::chrono::steady_clock;

// Lets any thread end the frame loop's wait for events, through an event of
// the program's own, while the loop runs.
class FrameWaker {
 public:
  explicit FrameWaker(PhotoEngine& engine) : engine_(engine), type_(SDL_RegisterEvents(1)) {
    if (type_ == static_cast<Uint32>(-1)) return;  // none left: the loop's polls still come
    const Uint32 type = type_;
    engine_.redrawRequests.SetWaker([type] {
      SDL_Event wake{};
      wake.type = type;
      SDL_PushEvent(&wake);
    });
  }
  ~FrameWaker() { engine_.redrawRequests.SetWaker({}); }
  FrameWaker(const FrameWaker&) = delete;
  FrameWaker& operator=(const FrameWaker&) = delete;
  bool IsWake(const SDL_Event& event) const { return event.type == type_; }

 private:
  PhotoEngine& engine_;
  Uint32 type_;
};

// Where the desktop's events go besides the window: the dropped files, the
// input held back from ImGui while the file dialog is open, and the key
// events held back to the next frame.
struct EventRouting {
  const FrameWaker& waker;
  HeldInput& heldInput;
  DropCollector& drops;
  KeyTaps& keyTaps;
  PointerFromEvents& pointer;
};

// One event from the desktop: ImGui (unless the file dialog holds input
// back) and the window see it, and it owes the frames that show its effect.
// True when it asks the window to close.
bool HandleEvent(PhotoEngine& engine, MonitorTracker& monitors, EventRouting& routing, const SDL_Event& event,
                 int& framesOwedToInput) {
  if (routing.waker.IsWake(event)) return false;
  framesOwedToInput = kFramesAfterInput;
  routing.pointer.Follow(event);
  if (routing.drops.Take(engine, event)) return false;
  if (!routing.heldInput.HoldsBack(event) && !routing.keyTaps.HoldsBack(event)) PassEventToImGui(event);
  return HandleWindowEvent(engine, event, monitors);
}

// Drains the event queue; true when an event asked the window to close.
// While the file dialog is open the window takes no input.
bool ProcessEvents(PhotoEngine& engine, MonitorTracker& monitors, EventRouting& routing, int& framesOwedToInput) {
  bool close = false;
  routing.heldInput.Follow(engine.fileDialog.IsOpen());
  for (const SDL_Event& waiting : routing.keyTaps.TakeReady()) {
    if (!routing.heldInput.HoldsBack(waiting) && !routing.keyTaps.HoldsBack(waiting)) PassEventToImGui(waiting);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (HandleEvent(engine, monitors, routing, event, framesOwedToInput)) close = true;
  }
  return close;
}

// Work under way whose progress the screens show frame by frame. (An open
// file dialog is not: the window rests until its answer arrives.)
bool EngineBusy(const PhotoEngine& engine) {
  return engine.IsBusy() || engine.busyCounter.load() > 0 || engine.saveSession.request.confirmed.load();
}

// A modal dialog's background darkens over several frames after it opens.
bool ModalBackgroundFading() {
  const float ratio = ImGui::GetCurrentContext()->DimBgRatio;
  return ratio > 0.0f && ratio < 1.0f;
}

// Popups open and close a frame late: the frame that closes a dialog still
// draws it, and one opened by a frame is first drawn by the next.
int OpenPopupCount() { return ImGui::GetCurrentContext()->OpenPopupStack.Size; }

// A window that sizes itself to its content (a dialog, a tooltip) is hidden
// in the frame it appears, while ImGui measures it: the next frame is the
// first to show it. A dialog that a click opened would otherwise stay unseen
// until the next input.
bool WindowAppearedHidden() {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (window->Active && window->Appearing && window->Hidden) return true;
  }
  return false;
}

// Toasts are created and aged on their queue's clock, which a test harness
// may set: their changes are timed on it too.
std::optional<std::int64_t> NextToastChange(const PhotoEngine& engine) {
  return NextToastChangeNs(engine.toasts.Snapshot(), engine.toasts.Now());
}

// Closing asked for by the desktop (an event) or a termination signal: the
// window closes once it is due (WindowClose).
void NoteCloseRequests(PhotoEngine& engine, bool closeEvent) {
  if (closeEvent) engine.windowClose.Request();
  if (platform::TerminationRequestScope::Requested()) engine.windowClose.RequestWithoutQuestion();
}

// Waits until the next frame is due: an event, a frame asked for, a toast
// about to change, a change that the polls find, a close asked for, or the
// file dialog's answer (which the frame's deferred actions collect).
void WaitForNextFrame(PhotoEngine& engine, MonitorTracker& monitors, EventRouting& routing, FrameNeeds& needs,
                      int& framesOwedToInput) {
  for (;;) {
    const int waitMs = WaitBeforeNextFrameMs(needs, engine.toasts.Now());
    if (waitMs == 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMs)) {
      NoteCloseRequests(engine, HandleEvent(engine, monitors, routing, event, framesOwedToInput));
      return;
    }
    if (platform::TerminationRequestScope::Requested()) {
      NoteCloseRequests(engine, false);
      return;
    }
    if (monitors.ApplyPendingChange(engine)) {
      RefreshViewsForNewMonitor(engine);
      return;
    }
    if (monitors.ApplyDpiChange(engine)) return;
    if (engine.fileDialog.HasNews()) return;
    needs.fileDialogOpen = engine.fileDialog.IsOpen();
    needs.redrawRequested = engine.redrawRequests.Take();
    needs.busy = EngineBusy(engine);
    needs.nextToastChangeNs = NextToastChange(engine);
  }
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
  const FrameWaker waker(engine);
  std::uint8_t frameCounter = 0;  // wraps from 255 to 0, which paces the save steps
  HeldInput heldInput;
  DropCollector drops;
  KeyTaps keyTaps;
  PointerFromEvents pointer(SDL_GetWindowID(engine.window));
  EventRouting routing{waker, heldInput, drops, keyTaps, pointer};
  int framesOwedToInput = kFramesAfterInput;  // the window's first frames
  bool wasBusy = false;
  bool drawnOnRequest = false;  // the frame being drawn shows a change asked for
  int popupsBefore = 0;         // open after the last frame
  while (true) {
    const auto frameStart = Clock::now();
    NoteCloseRequests(engine, ProcessEvents(engine, monitors, routing, framesOwedToInput));
    // A close waits for the save under way and for the question before the
    // hand's unsaved work on the mask goes; the frames show them meanwhile.
    if (engine.windowClose.Due()) break;
    if (!RunStateKeepsWindowOpen(engine.runState.load())) break;
    // A window resized since the last frame may need another scale.
    FitUiScaleToWindow(engine);
    // This frame serves what was asked so far (also what woke the wait).
    if (engine.redrawRequests.Take()) drawnOnRequest = true;

    // Textures replaced during the last frame were drawn by it for the last time.
    engine.textureReleaseList.ReleaseAll(DeleteGpuTexture);
    UploadViewTextures(engine);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    pointer.ApplyTo(ImGui::GetIO());
    heldInput.MaskBackendInput();
    ImGui::NewFrame();
    keyTaps.FrameStarted();
    engine.HandleNavigationKeys();
    engine.saveSession.AdvanceOnFrame(frameCounter);
    engine.DrawMainWindow(engine.windowSettings.clientWidth, engine.windowSettings.clientHeight);

    DrawAndPresent(engine);

    ++frameCounter;
    engine.ProcessPendingActions();
    engine.RetitleWhenPhotoFreed();
    const bool newMonitor = monitors.ApplyPendingChange(engine);
    if (newMonitor) RefreshViewsForNewMonitor(engine);
    const bool rescaled = monitors.ApplyDpiChange(engine);
    if (framesOwedToInput > 0) --framesOwedToInput;

    // The frame after work ended still shows it ending.
    const bool busy = EngineBusy(engine);
    FrameNeeds needs;
    needs.redrawRequested = engine.redrawRequests.Take() || newMonitor || rescaled;
    needs.busy = busy || wasBusy;
    const int popups = OpenPopupCount();
    needs.animating =
        TakeAnimationRequest() || ModalBackgroundFading() || popups != popupsBefore || WindowAppearedHidden();
    popupsBefore = popups;
    needs.inputActive = ImGui::IsAnyMouseDown() || ImGui::GetIO().WantTextInput;
    needs.framesOwedToInput = framesOwedToInput;
    needs.fileDialogOpen = engine.fileDialog.IsOpen();
    needs.nextToastChangeNs = NextToastChange(engine);
    needs.settling = drawnOnRequest;
    wasBusy = busy;
    if (WaitBeforeNextFrameMs(needs, engine.toasts.Now()) > 0) {
      WaitForNextFrame(engine, monitors, routing, needs, framesOwedToInput);
      drawnOnRequest = needs.redrawRequested;
      continue;
    }
    drawnOnRequest = needs.redrawRequested || needs.animating;
    const auto pause = PauseAfterFrame(Clock::now() - frameStart, RefreshRate(engine.window));
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}

}  // namespace tarsel
