// The image view: the picture fitted into the editor, zoomed by the wheel,
// keys and a small popup with the zoom animated around the mouse, panned by
// dragging, and the mask painted under the mouse with a ring that shows the
// brush. While compare is held it shows the unprocessed photo.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/frame_schedule.h"
#include "ui/image_view_math.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

constexpr ImGuiWindowFlags kViewFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus;

// The wheel over the view, and Ctrl with + / = or − / - held, move the zoom
// target; Ctrl+0 goes back to the fitted size. The new target.
float ApplyZoomInput(float zoomTarget, bool hovered) {
  const ImGuiIO& io = ImGui::GetIO();
  float wheel = hovered ? io.MouseWheel : 0.0f;
  const bool ctrl = io.KeyCtrl && ShortcutKeysAllowed();
  if (ctrl) {
    if (IsKeyHeld(SDL_SCANCODE_KP_PLUS) || IsKeyHeld(SDL_SCANCODE_EQUALS)) {
      wheel += 0.5f;
    } else if (IsKeyHeld(SDL_SCANCODE_KP_MINUS) || IsKeyHeld(SDL_SCANCODE_MINUS)) {
      wheel -= 0.5f;
    }
  }
  if (ctrl && (IsKeyHeld(SDL_SCANCODE_0) || IsKeyHeld(SDL_SCANCODE_KP_0))) return kMinZoom;
  return NextZoomTarget(zoomTarget, wheel);
}

// An icon centred on the mouse in place of the system's cursor.
void DrawCursorIcon(PhotoEngine& engine, int icon, const ImVec2& m, float halfSize) {
  ImGui::SetMouseCursor(ImGuiMouseCursor_None);
  const ImTextureID texture = IconTexture(engine, icon);
  if (texture == nullptr) return;
  ImGui::GetForegroundDrawList()->AddImage(texture, ImVec2(m.x - halfSize, m.y - halfSize),
                                           ImVec2(m.x + halfSize, m.y + halfSize));
}

// The zoom popup at the bottom of the view: zoom out, the zoom in percent,
// zoom in.
void DrawZoomPopup(PhotoEngine& engine, float viewWidth, float viewHeight) {
  const float s = engine.uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  char percent[32];
  std::snprintf(percent, sizeof percent, "%d%%", ZoomPercent(Screens(engine).viewFitScale, engine.displayScale, engine.zoomTarget));
  const float popupWidth = 28 * s + 28 * s + ImGui::CalcTextSize(percent).x + 2 * style.ItemSpacing.x + 24 * s;
  ImGui::SetNextWindowPos(ImVec2(Screens(engine).viewOriginX + viewWidth / 2 - popupWidth / 2, viewHeight - 72 * s));
  ImGui::SetNextWindowSize(ImVec2(popupWidth, 52 * s));
  ImGui::SetNextWindowBgAlpha(0.7f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##zoom_popup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing);
  // A window first made while a dialog is up (the mouse over the view as a
  // batch or a photo's first work begins) is put in front of everything,
  // the dialog included: the popup stays under the dialog, with the view.
  if (ImGuiWindow* dialog = ImGui::GetTopMostPopupModal()) {
    ImGuiWindow* popup = ImGui::GetCurrentWindow();
    if (ImGui::FindWindowDisplayIndex(popup) > ImGui::FindWindowDisplayIndex(dialog))
      ImGui::BringWindowToDisplayBehind(popup, dialog);
  }
  ImGui::SetCursorPos(ImVec2(12 * s, 12 * s));
  PushButtonColours(kDimButtons);
  const ImVec2 icon(20 * s, 20 * s), frame(28 * s, 28 * s);
  // The buttons' changes are kept within 1..3 by the next frame's zoom input.
  if (IconButton(IconTexture(engine, resources::kZoomOutIcon), "##zoom_out", icon, 0, frame, -1, kTransparent,
                 kWhite)) {
    engine.zoomTarget = engine.zoomTarget - 0.5f;
  }
  ImGui::SameLine();
  const float lineY = ImGui::GetCursorPosY();
  ImGui::SetCursorPosY(lineY + 20 * s * 0.25f);
  ImGui::TextUnformatted(percent);
  ImGui::SameLine();
  ImGui::SetCursorPosY(lineY);
  if (IconButton(IconTexture(engine, resources::kZoomInIcon), "##zoom_in", icon, 0, frame, -1, kTransparent, kWhite)) {
    engine.zoomTarget = engine.zoomTarget + 0.5f;
  }
  ImGui::PopStyleColor(3);
  ImGui::End();
  ImGui::PopStyleVar(2);
}

// The mouse over the view: panning, painting under it with the brush ring,
// or the hand of the pan tool; `scrollX` and `scrollY` take the pan. The
// picture was drawn at `drawnZoom` and the view's current scroll.
void HandleViewPointer(PhotoEngine& engine, float drawnZoom, float& scrollX, float& scrollY) {
  const ImVec2 m = ImGui::GetIO().MousePos;
  ScreenState& screens = Screens(engine);
  ImageViewPointer& pointer = screens.viewPointer;
  const unsigned presses = pointer.pressesInView;
  const bool left = presses & 1u, right = presses & 2u, middle = presses & 4u;
  const int tool = engine.maskTool;
  const float s = engine.uiScale;
  const float h = 12 * s;
  auto paintUnderMouse = [&] {
    const float ix = ViewToImage(ImGui::GetScrollX(), m.x - screens.viewOriginX, engine.displayScale,
                                 screens.viewFitScale, drawnZoom);
    const float iy = ViewToImage(ImGui::GetScrollY(), m.y - screens.viewOriginY, engine.displayScale,
                                 screens.viewFitScale, drawnZoom);
    const auto px = ToPixelCoordinate(ix), py = ToPixelCoordinate(iy);
    if (px && py) engine.PaintMask(*px, *py, pointer.strokeContinues);
    pointer.strokeContinues = true;
  };
  auto drawRing = [&] {
    ImGui::SetMouseCursor(ImGuiMouseCursor_None);
    const float radius = BrushRingRadius(engine.brushRadius, engine.displayScale, screens.viewFitScale, drawnZoom);
    ImGui::GetForegroundDrawList()->AddCircle(m, radius, IM_COL32_WHITE, static_cast<int>(16 * s), 2.0f);
  };
  if ((tool == kMaskToolPan && left) || middle) {
    scrollX += pointer.lastX - m.x;
    scrollY += pointer.lastY - m.y;
    pointer.strokeContinues = false;
    DrawCursorIcon(engine, resources::kClosedHandIcon, m, h);
  } else if (tool == kMaskToolPan && right && engine.CurrentBatchState() == BatchState::kIdle) {
    paintUnderMouse();
    drawRing();
  } else if (tool == kMaskToolPan) {
    DrawCursorIcon(engine, resources::kOpenHandIcon, m, h);
    pointer.strokeContinues = false;
  } else if (left || right) {
    paintUnderMouse();
    drawRing();
  } else {
    drawRing();
    pointer.strokeContinues = false;
  }
  pointer.lastX = m.x;
  pointer.lastY = m.y;
}

}  // namespace

PhotoEngine::ImagePoint PhotoEngine::ScreenToImage(float x, float y) const {
  const ScreenState& screens = Screens(*this);
  return {ViewToImage(ImGui::GetScrollX(), x, displayScale, screens.viewFitScale, screens.viewZoom),
          ViewToImage(ImGui::GetScrollY(), y, displayScale, screens.viewFitScale, screens.viewZoom)};
}

float PhotoEngine::ComputeZoomScrollX(float cursorX, float imageX) const {
  const ScreenState& screens = Screens(*this);
  return ZoomScroll(imageX, cursorX, displayScale, screens.viewFitScale, screens.viewZoom);
}

float PhotoEngine::ComputeZoomScrollY(float cursorY, float imageY) const {
  const ScreenState& screens = Screens(*this);
  return ZoomScroll(imageY, cursorY, displayScale, screens.viewFitScale, screens.viewZoom);
}

void PhotoEngine::DrawImageView(int width, int height) {
  ScreenState& screens = Screens(*this);
  ImageViewPointer& pointer = screens.viewPointer;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 cursor = ImGui::GetCursorPos();
  const float bar = sidePanelWidth > 0 ? 0.0f : static_cast<float>(bottomBarHeight);
  const ImageViewPlacement view =
      PlaceImageView(cursor.x, cursor.y, width, height, bar, displayWidth, displayHeight, screens.viewZoom);
  const bool down[3] = {io.MouseDown[0], io.MouseDown[1], io.MouseDown[2]};
  const bool clicked[3] = {io.MouseClicked[0], io.MouseClicked[1], io.MouseClicked[2]};
  if (!view.drawable || !(displayScale > 0.0f) || !std::isfinite(displayScale)) {
    // Too small to show anything: no picture, no input, no stroke to go on.
    pointer.pressesInView = UpdatePressesInView(pointer.pressesInView, down, clicked, false);
    pointer.strokeContinues = false;
    return;
  }
  screens.viewFitScale = view.fit;

  ImGui::SetCursorPos(ImVec2(view.childX, cursor.y));
  ImGui::BeginChild("Images", ImVec2(view.childWidth, view.areaHeight), false, kViewFlags);
  const bool hovered = ImGui::IsWindowHovered();
  pointer.pressesInView = UpdatePressesInView(pointer.pressesInView, down, clicked, hovered);
  zoomTarget = ApplyZoomInput(zoomTarget, hovered);

  ImGui::SetCursorPosY(static_cast<float>(view.top));
  const ImVec2 childPos = ImGui::GetWindowPos();
  screens.viewOriginX = childPos.x;
  screens.viewOriginY = childPos.y + static_cast<float>(view.top);
  screens.viewImageWidth = view.shownWidth;
  screens.viewImageHeight = view.shownHeight;
  SetShownSize({view.shownWidth, view.shownHeight});
  Texture* picture = compareHeld ? unprocessedTexture.Peek() : processedTexture.Peek();
  if (picture == nullptr) picture = unprocessedTexture.Peek();  // until the first result
  const ImVec2 shown(static_cast<float>(view.shownWidth), static_cast<float>(view.shownHeight));
  const ImTextureID pictureId = TextureId(*this, picture);
  if (pictureId != nullptr) {
    ImGui::Image(pictureId, shown);
  } else {
    ImGui::Dummy(shown);  // the same scroll range while no picture exists yet
  }

  // This frame shows the picture at this zoom and scroll; the pointer is
  // read against them even while the zoom moves on for the next frame.
  const float drawnZoom = screens.viewZoom;
  float scrollX = ImGui::GetScrollX(), scrollY = ImGui::GetScrollY();
  if (screens.viewZoom != zoomTarget) {
    // The zoom moves around the photo pixel under the mouse (the view's
    // centre while the mouse is elsewhere), which stays where it is.
    const ImVec2 anchor = ImGui::IsMousePosValid() ? io.MousePos
                                                   : ImVec2(screens.viewOriginX + view.childWidth / 2,
                                                            childPos.y + view.areaHeight / 2);
    const float cx = anchor.x - screens.viewOriginX, cy = anchor.y - screens.viewOriginY;
    if (!pointer.zoomAnchored || pointer.anchorCursorX != cx || pointer.anchorCursorY != cy) {
      const ImagePoint p = ScreenToImage(cx, cy);
      pointer.zoomAnchored = true;
      pointer.anchorCursorX = cx, pointer.anchorCursorY = cy;
      pointer.anchorImageX = p.x, pointer.anchorImageY = p.y;
    }
    screens.viewZoom = AnimateZoom(screens.viewZoom, zoomTarget, io.DeltaTime);
    if (screens.viewZoom != zoomTarget) AnimateNextFrame();  // the zoom still glides toward its target
    const float nextX = ComputeZoomScrollX(cx, pointer.anchorImageX);
    const float nextY = ComputeZoomScrollY(cy, pointer.anchorImageY);
    if (std::isfinite(nextX) && std::isfinite(nextY)) scrollX = nextX, scrollY = nextY;
  } else {
    pointer.zoomAnchored = false;
  }
  ImGui::SetScrollX(scrollX);
  ImGui::SetScrollY(scrollY);

  const ImVec2 m = io.MousePos;
  if (ImGui::IsMousePosValid() && m.x >= screens.viewOriginX && m.y >= screens.viewOriginY && m.x <= screens.viewOriginX + view.childWidth &&
      m.y <= screens.viewOriginY + view.areaHeight) {
    DrawZoomPopup(*this, view.childWidth, view.areaHeight);
  }

  if (hovered) {
    HandleViewPointer(*this, drawnZoom, scrollX, scrollY);
    ImGui::SetScrollX(scrollX);
    ImGui::SetScrollY(scrollY);
  }
  ImGui::EndChild();
}

}  // namespace tarsel
