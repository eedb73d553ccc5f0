// What the screens keep between frames and nobody else reads: the pointer
// over the image view, the mask stroke being painted, the dialogs' flags and
// the toasts' windows. The engine holds it for the screens (PhotoEngine::
// screenState) without knowing what is in it; the screens reach it through
// Screens(engine), on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/editor_state.h"
#include "ui/toast_window_slots.h"

namespace tarsel {

class PhotoEngine;

// The pointer over the image view.
struct ImageViewPointer {
  float lastX = 0, lastY = 0;    // the mouse in the last frame over the view
  bool strokeContinues = false;  // the last frame over the view painted
  // Bit b: mouse button b went down over the view and is still down. The
  // view acts only on these, never on a press that began on a control or a
  // dialog and then moved over the picture.
  unsigned pressesInView = 0;
  // The photo point that a moving zoom keeps under the cursor, fixed while
  // the cursor stays: measured again every frame from the view's whole-pixel
  // scroll it would creep by up to a screen pixel a frame.
  bool zoomAnchored = false;
  float anchorCursorX = 0, anchorCursorY = 0;
  float anchorImageX = 0, anchorImageY = 0;
};

struct ScreenState {
  // The image view as the last frame drew it: the zoom that fits the photo,
  // the zoom shown, where the photo's top-left corner was drawn and the
  // photo's shown size in view pixels.
  float viewFitScale = 1.0f;
  float viewZoom = 1.0f;
  float viewOriginX = 0, viewOriginY = 0;
  int viewImageWidth = 1, viewImageHeight = 1;
  ImageViewPointer viewPointer;
  MaskStroke maskStroke;
  // Written by the main window at the start of every frame: a batch runs
  // (the editor's controls are disabled), and the strength and the
  // secondary amount as the sliders show them (× 100).
  bool batchLocked = false;
  float strengthPercent = 100.0f;
  float secondaryPercent = 100.0f;
  // The settings dialog's system information (name, tab, value lines), made
  // when the dialog is opened.
  std::string systemInfoText;
  // Enter or keypad Enter is held this frame (the dialogs' default button).
  bool enterPressed = false;
  // Progress through the hidden key sequence.
  int hiddenKeyState = 0;
  // The "Not happy?" dialog's last look at a submission: one it started or
  // saw running, whose end closes the dialog.
  bool notHappySawSubmission = false;
  // The list the batch strip drew last (its ListNumber).
  std::uint64_t batchListDrawn = 0;
  // The portrait-scale override as it was before the selector's last
  // change; and the one a batch ran with when a change interrupted it, which
  // "Cancel the change" brings back.
  int previousPortraitScaleOverride = 0;
  int portraitScaleBeforeChange = 0;
  // The toast windows' names.
  ToastWindowSlots toastWindows;
  // The progress dialog's popup id (0 before the main window first drew).
  std::uint32_t progressPopupId = 0;
  // Theme, icons and fonts are loaded once.
  bool uiResourcesLoaded = false;
  // The GPU texture made for the view of the photo still loading
  // (PhotoEngine::PrepareViewTexture), until the view's first upload takes it:
  // a name (0: none) and its size.
  struct {
    std::uint32_t name = 0;
    int width = 0, height = 0;
  } viewTextureAhead;
  // The desktop's scale (its DPI / 96); uiScale is less when the window is
  // too small for the layout at that scale.
  float desktopUiScale = 1.0f;
  // The scale the fonts were made at; text is drawn at uiScale all the same.
  float fontScale = 1.0f;
};

// The screens' state of `engine`, made with the first call.
ScreenState& Screens(PhotoEngine& engine);
// To read it: the defaults while the screens have kept nothing yet.
const ScreenState& Screens(const PhotoEngine& engine);

}  // namespace tarsel
