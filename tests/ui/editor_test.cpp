// The editor in the headless harness: the image view's zoom and pan, mask
// painting with the mouse and the tool keys, the compare button, the
// strength slider and the bottom bar, frame by frame as the user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/photo_creator.h"
#include "test_support/screen_harness.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

constexpr int kPhotoWidth = 600, kPhotoHeight = 400;

// The tool with a photo open as the window shows it; the frame's processing
// decision only counts the workers it would start.
class EditorEngine : public PhotoCreator {
 public:
  EditorEngine() : PhotoCreator(true) {}
  void StartProcessingThread(bool) override { ++workerStarts; }
  int workerStarts = 0;
};

void OpenPhoto(PhotoEngine& engine) {
  OwnedImage& photo = engine.imageHandler.image;
  ASSERT_TRUE(photo.Allocate(kPhotoWidth, kPhotoHeight, 3));
  std::fill(photo.data, photo.data + photo.PixelCount() * 3, 0.5f);
  ASSERT_TRUE(engine.SetDisplayImage(photo));
  engine.errorQueue.Take();  // no portrait-scale model here
  engine.RefreshView();
  engine.processingRunning = false;  // as the worker leaves it: no progress dialog
}

// The image view's own window.
ImGuiWindow* ViewWindow() {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (std::string(window->Name).rfind("##MainWindow/Images", 0) == 0) return window;
  }
  return nullptr;
}

// Screen pixels per photo pixel in the last frame drawn (the zoom value may
// already be on its way to the next frame's).
float DrawnScale(const PhotoEngine& engine) {
  return static_cast<float>(Screens(engine).viewImageWidth) / static_cast<float>(engine.displayWidth) * engine.displayScale;
}

// Where the last frame showed photo pixel (x, y).
ImVec2 ScreenAt(const PhotoEngine& engine, float x, float y) {
  const ImGuiWindow* view = ViewWindow();
  const float scale = DrawnScale(engine);
  return ImVec2(Screens(engine).viewOriginX + x * scale - view->Scroll.x, Screens(engine).viewOriginY + y * scale - view->Scroll.y);
}

// The photo pixel that the last frame showed at screen point `m`.
ImVec2 PhotoAt(const PhotoEngine& engine, ImVec2 m) {
  const ImGuiWindow* view = ViewWindow();
  const float scale = DrawnScale(engine);
  return ImVec2((m.x - Screens(engine).viewOriginX + view->Scroll.x) / scale, (m.y - Screens(engine).viewOriginY + view->Scroll.y) / scale);
}

std::uint8_t MaskAt(const PhotoEngine& engine, int x, int y) {
  return engine.mask[static_cast<std::size_t>(y) * kPhotoWidth + x];
}

// A harness over the editor with a photo whose mask is cleared to 0.
struct Editor {
  EditorEngine engine;
  test::ScreenHarness ui{engine};
  Editor() {
    OpenPhoto(engine);
    engine.FillMask(0);
    ui.Frames(2);
  }
  // A drag with `button` through the photo pixels `points`, one frame each.
  void Drag(std::initializer_list<ImVec2> points, int button = 0) {
    auto it = points.begin();
    ui.MoveMouse(ScreenAt(engine, it->x, it->y));
    ui.Frame();
    ui.MouseDown(button);
    for (; it != points.end(); ++it) {
      ui.MoveMouse(ScreenAt(engine, it->x, it->y));
      ui.Frame();
    }
    ui.MouseUp(button);
    ui.Frame();
  }
};

TEST(EditorView, PhotoIsFittedBesideTheToolColumnAndAboveTheBottomBar) {
  Editor editor;
  const PhotoEngine& engine = editor.engine;
  // 1280 × 720: the view is 1202 × 600 right of the 66-pixel column and above
  // two 60-pixel bars; a 3:2 photo fills its height.
  EXPECT_FLOAT_EQ(Screens(engine).viewFitScale, 1.5f);
  EXPECT_EQ(Screens(engine).viewImageWidth, 900);
  EXPECT_EQ(Screens(engine).viewImageHeight, 600);
  EXPECT_FLOAT_EQ(Screens(engine).viewOriginX, 66 + 151);
  EXPECT_FLOAT_EQ(Screens(engine).viewOriginY, 0);
  ASSERT_NE(ViewWindow(), nullptr);
  EXPECT_TRUE(editor.ui.FindItem("##alpha"));
  EXPECT_TRUE(editor.ui.FindItem("##brush"));
}

TEST(EditorView, BrushAndEraserPaintAlongTheDrag) {
  Editor editor;
  editor.ui.PressKey(SDL_SCANCODE_B);
  EXPECT_EQ(editor.engine.maskTool, kMaskToolBrush);
  editor.Drag({{100, 100}, {200, 100}});
  EXPECT_EQ(MaskAt(editor.engine, 100, 100), 255);
  EXPECT_EQ(MaskAt(editor.engine, 150, 100), 255) << "the segment between two frames";
  EXPECT_EQ(MaskAt(editor.engine, 150, 130), 0) << "outside the radius of 10";
  EXPECT_TRUE(editor.engine.maskWork.Unsaved());

  editor.ui.PressKey(SDL_SCANCODE_E);
  editor.Drag({{150, 100}});
  EXPECT_EQ(MaskAt(editor.engine, 150, 100), 0);
  EXPECT_EQ(MaskAt(editor.engine, 110, 100), 255);
  // The right button does the other thing: with the eraser it adds.
  editor.Drag({{150, 100}}, 1);
  EXPECT_EQ(MaskAt(editor.engine, 150, 100), 255);
}

TEST(EditorView, APressThatBeganOutsideTheViewNeverPaints) {
  Editor editor;
  editor.engine.maskTool = kMaskToolBrush;
  // Pressed on the strength slider, and on the empty column, then moved over
  // the photo with the button still down.
  for (const ImVec2 start : {editor.ui.ItemRect("##alpha")->GetCenter(), ImVec2(30, 500)}) {
    editor.ui.MoveMouse(start);
    editor.ui.Frame();
    editor.ui.MouseDown(0);
    editor.ui.Frame();
    for (const float x : {100.0f, 150.0f, 200.0f}) {
      editor.ui.MoveMouse(ScreenAt(editor.engine, x, 100));
      editor.ui.Frame();
    }
    editor.ui.MouseUp(0);
    editor.ui.Frame();
    EXPECT_TRUE(std::all_of(editor.engine.mask.begin(), editor.engine.mask.end(), [](auto v) { return v == 0; }));
  }
}

TEST(EditorView, AStrokeLeavingTheViewAndComingBackGoesOn) {
  Editor editor;
  editor.engine.maskTool = kMaskToolBrush;
  editor.ui.MoveMouse(ScreenAt(editor.engine, 100, 300));
  editor.ui.Frame();
  editor.ui.MouseDown(0);
  editor.ui.Frame();
  editor.ui.MoveMouse(ImVec2(30, 500));  // over the column, still held
  editor.ui.Frames(2);
  editor.ui.MoveMouse(ScreenAt(editor.engine, 300, 300));
  editor.ui.Frame();
  editor.ui.MouseUp(0);
  editor.ui.Frame();
  EXPECT_EQ(MaskAt(editor.engine, 200, 300), 255) << "from the last painted point to where it came back";
}

TEST(EditorView, RightButtonWithThePanToolErasesOnlyWithoutABatch) {
  for (const BatchState batchState : {BatchState::kIdle, BatchState::kListed}) {
    Editor editor;
    editor.engine.FillMask(255);
    if (batchState != BatchState::kIdle) editor.engine.AddBatchFile("/photos/listed.jpg");  // a listed batch has photos
    editor.engine.batchQueue.state = batchState;
    editor.ui.Frame();
    editor.Drag({{300, 200}}, 1);
    EXPECT_EQ(MaskAt(editor.engine, 300, 200), batchState == BatchState::kIdle ? 0 : 255) << batchState;
  }
}

TEST(EditorView, ToolKeysActOncePerPress) {
  Editor editor;
  editor.ui.PressKey(SDL_SCANCODE_B);
  // Held for ten frames, S inverts once.
  editor.ui.HoldKey(SDL_SCANCODE_S, 10);
  EXPECT_EQ(MaskAt(editor.engine, 0, 0), 255);
  editor.ui.PressKey(SDL_SCANCODE_S);
  EXPECT_EQ(MaskAt(editor.engine, 0, 0), 0);
  // The invert button does the same.
  editor.ui.Click("##swap");
  EXPECT_EQ(MaskAt(editor.engine, 0, 0), 255);

  // Ctrl with E clears and selects the eraser; Ctrl with B fills.
  editor.ui.KeyDown(SDL_SCANCODE_LCTRL);
  editor.ui.PressKey(SDL_SCANCODE_E);
  EXPECT_EQ(editor.engine.maskTool, kMaskToolEraser);
  EXPECT_EQ(MaskAt(editor.engine, 599, 399), 0);
  editor.ui.PressKey(SDL_SCANCODE_B);
  EXPECT_EQ(editor.engine.maskTool, kMaskToolBrush);
  EXPECT_EQ(MaskAt(editor.engine, 599, 399), 255);
  editor.ui.KeyUp(SDL_SCANCODE_LCTRL);
  editor.ui.PressKey(SDL_SCANCODE_Z);
  EXPECT_EQ(editor.engine.maskTool, kMaskToolPan);
  EXPECT_GT(editor.engine.workerStarts, 0) << "each edit asked for a pass";
}

TEST(EditorView, BracketsChangeTheBrushSizeWhileHeld) {
  Editor editor;
  editor.ui.PressKey(SDL_SCANCODE_B);
  editor.ui.HoldKey(SDL_SCANCODE_RIGHTBRACKET, 200);
  EXPECT_EQ(editor.engine.brushRadius, 100);
  editor.ui.HoldKey(SDL_SCANCODE_LEFTBRACKET, 50);
  EXPECT_EQ(editor.engine.brushRadius, 50);
  editor.ui.HoldKey(SDL_SCANCODE_LEFTBRACKET, 200);
  EXPECT_EQ(editor.engine.brushRadius, 1);
  EXPECT_TRUE(editor.ui.FindItem("##BrushSize"));
  editor.ui.PressKey(SDL_SCANCODE_Z);
  EXPECT_FALSE(editor.ui.FindItem("##BrushSize")) << "no size for the pan tool";
}

// The brush size's number stays readable wherever the handle is: none of
// its letters lies under the handle.
TEST(EditorView, TheBrushSizeNumberIsNeverUnderItsHandle) {
  Editor editor;
  editor.ui.PressKey(SDL_SCANCODE_B);
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(editor.engine.imguiContext));
  const ImU32 grabColour = ImGui::GetColorU32(ImGuiCol_SliderGrab);
  const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
  for (const int radius : {1, 10, 50, 51, 75, 100}) {
    editor.engine.brushRadius = radius;
    editor.ui.Frame();
    const auto slider = editor.ui.ItemRect("##BrushSize");
    ASSERT_TRUE(slider) << radius;
    ImRect grab, number;
    bool grabSeen = false, numberSeen = false;
    for (const ImDrawVert& vertex : test::ScreenHarness::Window("##MainWindow")->DrawList->VtxBuffer) {
      if (!slider->Contains(vertex.pos)) continue;
      if (vertex.col == grabColour) {
        if (!grabSeen) grab = ImRect(vertex.pos, vertex.pos);
        grab.Add(vertex.pos);
        grabSeen = true;
      } else if (vertex.col == textColour) {
        if (!numberSeen) number = ImRect(vertex.pos, vertex.pos);
        number.Add(vertex.pos);
        numberSeen = true;
      }
    }
    ASSERT_TRUE(grabSeen && numberSeen) << radius;
    EXPECT_FALSE(grab.Overlaps(number)) << radius << ": number " << number.Min.y << ".." << number.Max.y
                                        << ", handle " << grab.Min.y << ".." << grab.Max.y;
  }
}

// While the strength slider is a text field (Ctrl+click), its keys are typing.
TEST(EditorView, KeyGesturesWaitWhileATextFieldHasTheKeyboard) {
  Editor editor;
  editor.engine.maskTool = kMaskToolBrush;
  editor.ui.KeyDown(SDL_SCANCODE_LCTRL);
  editor.ui.Click("##alpha");
  editor.ui.KeyUp(SDL_SCANCODE_LCTRL);
  editor.ui.Frame();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  for (const SDL_Scancode key : {SDL_SCANCODE_S, SDL_SCANCODE_Z, SDL_SCANCODE_E, SDL_SCANCODE_P, SDL_SCANCODE_SPACE}) {
    editor.ui.KeyDown(key);
    editor.ui.Frame();
    EXPECT_FALSE(editor.engine.compareHeld) << key;
    EXPECT_FALSE(editor.engine.previewMode) << key;
    editor.ui.KeyUp(key);
    editor.ui.Frame();
  }
  editor.ui.HoldKey(SDL_SCANCODE_RIGHTBRACKET, 5);
  EXPECT_EQ(editor.engine.maskTool, kMaskToolBrush);
  EXPECT_EQ(MaskAt(editor.engine, 0, 0), 0);
  EXPECT_EQ(editor.engine.brushRadius, 10);
}

TEST(EditorView, NoMaskToolsWhileABatchIsListed) {
  Editor editor;
  editor.engine.AddBatchFile("/photos/listed.jpg");  // a listed batch has photos
  editor.engine.batchQueue.state = BatchState::kListed;
  editor.ui.Frame();
  EXPECT_FALSE(editor.ui.FindItem("##brush"));
  EXPECT_FALSE(editor.ui.FindItem("##swap"));
  editor.ui.PressKey(SDL_SCANCODE_S);
  EXPECT_EQ(MaskAt(editor.engine, 0, 0), 0);
  // Drawn all the same, the tool bar offers pan and zoom alone.
  editor.ui.WidgetFrame([&] { editor.engine.DrawToolBar(); });
  EXPECT_TRUE(editor.ui.FindItem("##zoom"));
  EXPECT_FALSE(editor.ui.FindItem("##brush"));
}

TEST(EditorZoom, WheelKeysAndPopupMoveTheTarget) {
  Editor editor;
  PhotoEngine& engine = editor.engine;
  const ImVec2 middle = ScreenAt(engine, 300, 200);
  editor.ui.MoveMouse(middle);
  editor.ui.Frame();
  editor.ui.Wheel(1);
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(engine.zoomTarget, 1 + 1.0f / 15);

  editor.ui.MoveMouse(ImVec2(30, 500));  // off the view: the wheel does nothing
  editor.ui.Frame();
  editor.ui.Wheel(5);
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(engine.zoomTarget, 1 + 1.0f / 15);

  // Ctrl with = held: half a notch every frame.
  editor.ui.KeyDown(SDL_SCANCODE_LCTRL);
  editor.ui.HoldKey(SDL_SCANCODE_EQUALS, 10);
  EXPECT_NEAR(engine.zoomTarget, 1 + 1.0f / 15 + 10 * 0.5f / 15, 1e-5);
  editor.ui.HoldKey(SDL_SCANCODE_KP_MINUS, 2);
  EXPECT_NEAR(engine.zoomTarget, 1 + 1.0f / 15 + 8 * 0.5f / 15, 1e-5);
  editor.ui.PressKey(SDL_SCANCODE_0);
  EXPECT_FLOAT_EQ(engine.zoomTarget, 1.0f);
  editor.ui.KeyUp(SDL_SCANCODE_LCTRL);

  // The popup, shown while the mouse is over the view.
  editor.ui.MoveMouse(middle);
  editor.ui.Frames(2);
  ASSERT_TRUE(test::ScreenHarness::WindowShown("##zoom_popup"));
  // The popup sits in the middle of the view, which widens as the zoom
  // grows: each click waits for the zoom to arrive.
  editor.ui.Click("##zoom_in");
  EXPECT_FLOAT_EQ(engine.zoomTarget, 1.5f);
  for (int click = 0; click < 3; ++click) {
    editor.ui.Frames(30);
    editor.ui.Click("##zoom_in");
  }
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(engine.zoomTarget, 3.0f) << "kept within 1..3";
  editor.ui.Frames(30);
  editor.ui.Click("##zoom_out");
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(engine.zoomTarget, 2.5f);
}

TEST(EditorZoom, ThePhotoPointUnderTheMouseStaysWhileTheZoomMoves) {
  Editor editor;
  PhotoEngine& engine = editor.engine;
  Screens(engine).viewZoom = engine.zoomTarget = 1.5f;  // the photo already larger than the view
  editor.ui.Frames(3);
  const ImVec2 mouse(700, 350);
  editor.ui.MoveMouse(mouse);
  editor.ui.Frame();
  const ImVec2 before = PhotoAt(engine, mouse);
  engine.zoomTarget = 2.8f;
  for (int frame = 0; frame < 60; ++frame) {
    editor.ui.Frame();
    const ImVec2 now = PhotoAt(engine, mouse);
    EXPECT_NEAR(now.x, before.x, 1.0f) << "frame " << frame << " zoom " << Screens(engine).viewZoom;
    EXPECT_NEAR(now.y, before.y, 1.0f) << "frame " << frame << " zoom " << Screens(engine).viewZoom;
  }
  EXPECT_FLOAT_EQ(Screens(engine).viewZoom, 2.8f);
}

// The whole view at 30, 60 and 144 frames a second: from 1 to 3 in the same
// time, two thirds of a second.
TEST(EditorZoom, TheZoomArrivesAtTheSameTimeAtAnyFrameRate) {
  for (const int fps : {30, 60, 144}) {
    Editor editor;
    editor.ui.SetFrameStep(std::chrono::nanoseconds(1'000'000'000 / fps));
    editor.ui.Frames(2);
    editor.engine.zoomTarget = 3.0f;
    int frames = 0;
    while (Screens(editor.engine).viewZoom != 3.0f && frames < 1000) {
      editor.ui.Frame();
      ++frames;
    }
    EXPECT_NEAR(static_cast<double>(frames) / fps, 2.0 / 3.0, 1.0 / fps + 1e-3) << fps;
  }
}

TEST(EditorZoom, MiddleButtonPansWithEveryTool) {
  for (const int tool : {kMaskToolPan, kMaskToolBrush, kMaskToolEraser}) {
    Editor editor;
    PhotoEngine& engine = editor.engine;
    Screens(engine).viewZoom = engine.zoomTarget = 2.0f;
    engine.maskTool = tool;
    editor.ui.Frames(3);
    const ImVec2 mouse(700, 300);
    editor.ui.MoveMouse(mouse);
    editor.ui.Frame();
    const ImVec2 before = PhotoAt(engine, mouse);
    editor.ui.MouseDown(2);
    editor.ui.Frame();
    editor.ui.MoveMouse(ImVec2(mouse.x - 80, mouse.y - 40));
    editor.ui.Frame();
    editor.ui.MouseUp(2);
    editor.ui.Frames(2);
    // The photo moved with the mouse: what was under it is now 80 and 40
    // screen pixels further on.
    const ImVec2 after = PhotoAt(engine, mouse);
    const float scale = Screens(engine).viewFitScale * 4;
    EXPECT_NEAR(after.x - before.x, 80 / scale, 0.5f) << tool;
    EXPECT_NEAR(after.y - before.y, 40 / scale, 0.5f) << tool;
    EXPECT_TRUE(std::all_of(engine.mask.begin(), engine.mask.end(), [](auto v) { return v == 0; })) << tool;
  }
}

// A window too small for the picture: nothing drawn, no input taken.
TEST(EditorView, AViewWithNoRoomTakesNoInput) {
  EditorEngine engine;
  test::ScreenHarness ui(engine, {.width = 70, .height = 720});
  OpenPhoto(engine);
  engine.FillMask(0);
  engine.maskTool = kMaskToolBrush;
  ui.Frame();
  ui.MoveMouse(ImVec2(60, 300));
  ui.Frame();
  ui.MouseDown(0);
  ui.Frames(3);
  ui.MouseUp(0);
  ui.Frame();
  EXPECT_FALSE(test::ScreenHarness::WindowShown("Images"));
  EXPECT_TRUE(std::all_of(engine.mask.begin(), engine.mask.end(), [](auto v) { return v == 0; }));
  EXPECT_EQ(ui.StackFailures(), 0);
}

// The texture the view drew in the last frame.
ImTextureID DrawnPicture() {
  const ImGuiWindow* view = ViewWindow();
  for (const ImDrawCmd& command : view->DrawList->CmdBuffer) {
    if (command.ElemCount > 0 && command.TextureId != ImGui::GetIO().Fonts->TexID) return command.TextureId;
  }
  return nullptr;
}

TEST(EditorView, CompareShowsTheUnprocessedPhotoWhileHeld) {
  Editor editor;
  PhotoEngine& engine = editor.engine;
  // Until a result exists the processed view is the photo; a result replaces it.
  engine.UploadImageTexture(engine.displayImage, engine.processedTexture);
  editor.ui.Frame();
  EXPECT_EQ(DrawnPicture(), static_cast<ImTextureID>(engine.processedTexture.Peek()));
  editor.ui.KeyDown(SDL_SCANCODE_SPACE);
  editor.ui.Frame();
  EXPECT_TRUE(engine.compareHeld);
  EXPECT_EQ(DrawnPicture(), static_cast<ImTextureID>(engine.unprocessedTexture.Peek()));
  editor.ui.KeyUp(SDL_SCANCODE_SPACE);
  editor.ui.Hold("##Original", 3);
  editor.ui.Frame();  // the release frame still counts as pressed
  EXPECT_FALSE(engine.compareHeld);
  // Without a processed view the unprocessed one is shown.
  engine.processedTexture.Clear(engine.textureReleaseList);
  editor.ui.Frame();
  EXPECT_EQ(DrawnPicture(), static_cast<ImTextureID>(engine.unprocessedTexture.Peek()));
}

TEST(EditorView, CompareButtonHeldByTheMouse) {
  Editor editor;
  bool heldWhileDown = false;
  const auto item = editor.ui.FindItem("##Original");
  ASSERT_TRUE(item);
  editor.ui.MoveMouse(item->rect.GetCenter());
  editor.ui.Frame();
  editor.ui.MouseDown(0);
  editor.ui.Frames(3);
  heldWhileDown = editor.engine.compareHeld;
  editor.ui.MouseUp(0);
  editor.ui.Frames(2);
  EXPECT_TRUE(heldWhileDown);
  EXPECT_FALSE(editor.engine.compareHeld);
}

// The frame that first draws the progress dialog may also be the first one
// with the mouse over a button of the column. ImGui cannot yet put a tooltip
// appearing then behind the dialog (it asserts), and under a dialog nothing
// answers the mouse anyway: no tooltip until the dialog closes.
TEST(EditorView, NoTooltipUnderTheProgressDialog) {
  for (const char* label : {"##Original", "##zoom", "##brush"}) {
    SCOPED_TRACE(label);
    Editor editor;
    const auto item = editor.ui.FindItem(label);
    ASSERT_TRUE(item);
    editor.engine.processingRunning = true;
    editor.ui.Frame();  // opens the progress dialog, begun from the next frame on
    ASSERT_EQ(test::ScreenHarness::OpenPopups().size(), 1u);
    editor.ui.MoveMouse(item->rect.GetCenter());
    editor.ui.Frames(3);
    EXPECT_TRUE(test::ScreenHarness::WindowShown(test::ScreenHarness::OpenPopups().at(0)));
    EXPECT_FALSE(test::ScreenHarness::WindowShown("##Tooltip_00"));
    editor.engine.processingRunning = false;
    editor.ui.Frames(3);
    EXPECT_TRUE(test::ScreenHarness::OpenPopups().empty());
    EXPECT_TRUE(test::ScreenHarness::WindowShown("##Tooltip_00"));
  }
}

// The zoom popup shown for the first time while the progress dialog is up
// (the mouse over the view as the photo's first work begins) stays under
// the dialog, as the view does.
TEST(EditorView, TheZoomPopupMadeUnderTheProgressDialogStaysUnderIt) {
  Editor editor;  // the mouse has not been over the view yet: no popup so far
  ASSERT_EQ(ImGui::FindWindowByName("##zoom_popup"), nullptr);
  editor.engine.processingRunning = true;
  editor.ui.Frames(2);
  ASSERT_EQ(test::ScreenHarness::OpenPopups().size(), 1u);
  ImGuiWindow* dialog = ImGui::FindWindowByName(test::ScreenHarness::OpenPopups().at(0).c_str());
  ASSERT_NE(dialog, nullptr);
  editor.ui.MoveMouse(ScreenAt(editor.engine, kPhotoWidth / 2.0f, kPhotoHeight - 10.0f));
  editor.ui.Frames(3);
  ImGuiWindow* popup = ImGui::FindWindowByName("##zoom_popup");
  ASSERT_NE(popup, nullptr);
  EXPECT_LT(ImGui::FindWindowDisplayIndex(popup), ImGui::FindWindowDisplayIndex(dialog));
}

TEST(StrengthSlider, ADragChangesTheStrengthAndADoubleClickRestoresFifty) {
  Editor editor;
  EditorEngine& engine = editor.engine;
  const ImRect slider = *editor.ui.ItemRect("##alpha");
  const int startsBefore = engine.workerStarts;
  editor.ui.ClickAt(ImVec2(slider.Min.x + slider.GetWidth() * 0.8f, slider.GetCenter().y));
  EXPECT_NEAR(engine.effectStrength, 0.8f, 0.02f);
  EXPECT_GT(engine.workerStarts, startsBefore) << "the change asked for a new blend";

  // Two clicks in quick succession on the slider: back to the default.
  const ImVec2 left(slider.Min.x + slider.GetWidth() * 0.1f, slider.GetCenter().y);
  editor.ui.ClickAt(left);
  editor.ui.MouseDown(0);
  editor.ui.Frame();
  editor.ui.MouseUp(0);
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(engine.effectStrength, 0.5f);
  editor.ui.Frame();
  EXPECT_FLOAT_EQ(Screens(engine).strengthPercent, 50.0f);
}

// While the knob is held the view asks for pictures at the size it shows
// the photo; let go, it asks for the display picture once more.
TEST(StrengthSlider, WhileHeldThePictureFollowsAtTheSizeShown) {
  EditorEngine engine;
  test::ScreenHarness ui(engine);
  // A photo larger than the view: shown whole, it is shown smaller.
  OwnedImage& photo = engine.imageHandler.image;
  ASSERT_TRUE(photo.Allocate(2400, 1600, 3));
  std::fill(photo.data, photo.data + photo.ValueCount(), 0.5f);
  ASSERT_TRUE(engine.SetDisplayImage(photo));
  engine.errorQueue.Take();
  engine.RefreshView();
  engine.processingRunning = false;
  ui.Frames(2);
  const ImRect slider = *ui.ItemRect("##alpha");
  EXPECT_FALSE(engine.StrengthDragged());
  const auto shown = engine.ShownSmallerThanDisplay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, Screens(engine).viewImageWidth);
  EXPECT_EQ(shown->height, Screens(engine).viewImageHeight);

  ui.MoveMouse(ImVec2(slider.Min.x + slider.GetWidth() * 0.3f, slider.GetCenter().y));
  ui.Frame();
  ui.MouseDown(0);
  for (const float along : {0.3f, 0.4f, 0.5f}) {
    ui.MoveMouse(ImVec2(slider.Min.x + slider.GetWidth() * along, slider.GetCenter().y));
    ui.Frame();
    EXPECT_TRUE(engine.StrengthDragged()) << along;
  }
  engine.predictor.processAgain = false;  // the drag's steps served
  ui.MouseUp(0);
  ui.Frame();
  EXPECT_FALSE(engine.StrengthDragged());
  EXPECT_TRUE(engine.predictor.processAgain) << "the end of the drag asks for the whole picture";

  // Zoomed in until the view shows the photo larger than its display
  // picture: no smaller picture would do.
  engine.zoomTarget = 3.0f;
  for (int frame = 0; frame < 60 && Screens(engine).viewZoom != 3.0f; ++frame) ui.Frame();
  ui.Frame();
  EXPECT_FALSE(engine.ShownSmallerThanDisplay());
}

TEST(BottomBar, NoSliderWithoutAStepNameAndNoBarBesideASidePanel) {
  {
    Editor editor;
    editor.engine.stepNames[1].clear();
    editor.ui.Frame();
    EXPECT_FALSE(editor.ui.FindItem("##alpha"));
  }
  {
    Editor editor;
    editor.engine.sidePanelWidth = 200;
    editor.ui.Frame();
    EXPECT_FALSE(editor.ui.FindItem("##alpha"));
  }
}

TEST(BottomBar, TheLayerMaskSwitchIsAHostsOnly) {
  for (const bool standalone : {true, false}) {
    Editor editor;
    editor.engine.standalone = standalone;
    editor.ui.Frame();
    EXPECT_EQ(editor.ui.FindItem("Make Mask").has_value(), !standalone);
    if (standalone) continue;
    const ImRect box = *editor.ui.ItemRect("Make Mask");
    editor.ui.ClickAt(ImVec2(box.Min.x + 10, box.GetCenter().y));  // on the switch's track
    EXPECT_TRUE(editor.engine.layerMaskEnabled);
  }
}

// Every editor state at both scales, with the popup up and a stroke under
// way: the stacks stay balanced.
TEST(EditorView, EveryStateLeavesTheStacksBalanced) {
  for (const double dpi : {96.0, 144.0}) {
    for (const BatchState batchState : {BatchState::kIdle, BatchState::kListed, BatchState::kRunning}) {
      for (const int tool : {kMaskToolPan, kMaskToolBrush}) {
        EditorEngine engine;
        test::ScreenHarness ui(engine, {.dpi = dpi});
        OpenPhoto(engine);
        engine.batchQueue.state = batchState;
        engine.maskTool = tool;
        engine.standalone = batchState != BatchState::kIdle;
        engine.layerMaskAvailable = false;
        ui.Frame();
        ui.MoveMouse(ImVec2(640, 300));
        ui.Frame();
        ui.MouseDown(0);
        ui.KeyDown(SDL_SCANCODE_SPACE);
        ui.Frames(3);
        ui.MouseUp(0);
        ui.Wheel(2);
        ui.Frames(3);
        EXPECT_EQ(ui.StackFailures(), 0) << dpi << " " << batchState << " " << tool;
      }
    }
  }
}

}  // namespace
}  // namespace tarsel
