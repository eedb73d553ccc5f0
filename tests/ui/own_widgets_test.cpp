// The own widgets' geometry and behaviour, read from their item rectangles
// and from what they put on the draw list.
#include "ui/own_widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/photo_creator.h"
#include "test_support/screen_harness.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/frame_schedule.h"
#include "ui/screen_state.h"
#include "ui/spinner.h"
#include "ui/text_split.h"

namespace tarsel {
namespace {

// The vertices that `draw` adds to the current window's draw list.
std::vector<ImDrawVert> VerticesOf(const std::function<void()>& draw) {
  // Measuring from the buffer's size before the call keeps only what `draw` adds, leaving out what
  // the window drew earlier. `draw` must draw into this same window's list. `Data` is read only
  // after the call, so the slice is still right if the buffer grew meanwhile.
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int before = list->VtxBuffer.Size;
  draw();
  return std::vector<ImDrawVert>(list->VtxBuffer.Data + before, list->VtxBuffer.Data + list->VtxBuffer.Size);
}

// Draw vertices hold colours as packed 32-bit values, so a style or palette colour is packed
// before it is compared with `ImDrawVert::col`.
ImU32 Packed(const ImVec4& colour) { return ImGui::ColorConvertFloat4ToU32(colour); }

// The bounds start inverted, so the first vertex sets all four edges. A range with no vertices
// leaves left above right, which the callers catch with `ASSERT_LT` before trusting a box.
struct Bounds {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
Bounds BoundsOf(const std::vector<ImDrawVert>& vertices, std::size_t first, std::size_t count) {
  Bounds b;
  // The loop also stops at the end of `vertices`, so a range that runs past the end is clipped
  // rather than read out of bounds.
  for (std::size_t i = first; i < first + count && i < vertices.size(); ++i) {
    b.left = std::min(b.left, vertices[i].pos.x), b.right = std::max(b.right, vertices[i].pos.x);
    b.top = std::min(b.top, vertices[i].pos.y), b.bottom = std::max(b.bottom, vertices[i].pos.y);
  }
  return b;
}

// With width 0 the switch takes its default box, 28 scaled pixels high and 1.4 times that wide: at
// a scale of 1, 39.2 by 28. A given width such as 400 * s is taken whole, label side included.
TEST(ToggleSwitch, SizeAndOnlyTheTrackReacts) {
  for (const double dpi : {96.0, 144.0}) {
    PhotoEngine engine;
    test::ScreenHarness ui(engine, {.dpi = dpi});
    const float s = engine.uiScale;
    bool on = false, wide = false;
    int toggles = 0;
    ui.WidgetFrame([&] {
      toggles += DrawToggleSwitch("##OpenCL", &on, 0, true);
      DrawToggleSwitch("Make Mask##wide", &wide, 400 * s, false);
    });
    const auto box = ui.ItemRect("##OpenCL");
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->GetWidth(), 1.4f * 28 * s) << dpi;
    EXPECT_FLOAT_EQ(box->GetHeight(), 28 * s) << dpi;
    EXPECT_FLOAT_EQ(ui.ItemRect("Make Mask##wide")->GetWidth(), 400 * s) << dpi;

    ui.Click("##OpenCL");
    EXPECT_TRUE(on);
    EXPECT_EQ(toggles, 1);
    // The label end of the wide switch is not the switch: nothing happens.
    const auto wideBox = ui.ItemRect("Make Mask##wide");
    // Ten scaled pixels in from the left edge of the wide switch lies on its label side, which
    // must not flip the value.
    ui.ClickAt(ImVec2(wideBox->Min.x + 10 * s, wideBox->GetCenter().y));
    EXPECT_FALSE(wide);
    // Ten scaled pixels in from the right end, raised by the frame padding, lies on the track, so
    // this click flips `wide`.
    ui.ClickAt(ImVec2(wideBox->Max.x - 10 * s, wideBox->GetCenter().y - ImGui::GetStyle().FramePadding.y));
    EXPECT_TRUE(wide);
  }
}

// A collapsed window skips its items, so the switch registers no item. A click where it would have
// been must neither toggle the value nor count as a change.
TEST(ToggleSwitch, InAWindowThatSkipsItsItemsNothingHappens) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  bool on = false;
  int toggles = 0;
  ui.Frame([&] {
    ImGui::SetNextWindowCollapsed(true);
    ImGui::Begin("collapsed");
    toggles += DrawToggleSwitch("##switch", &on, 0, true);
    ImGui::End();
  });
  EXPECT_FALSE(ui.FindItem("##switch"));
  ui.ClickAt(ImVec2(20, 20));
  EXPECT_EQ(toggles, 0);
  EXPECT_FALSE(on);
}

// When a frame size is given, the item is exactly that box and the content is placed inside it.
// With a zero frame, the box is built from the image, the label and the padding argument (8 here).
TEST(IconButton, BoxSizes) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = 144});
  const float s = engine.uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 autoLabel;
  ui.WidgetFrame([&] {
    IconButton(nullptr, "##Original", ImVec2(20 * s, 20 * s), 0, ImVec2(36 * s, 36 * s), 0, kDarkGrey, kWhite);
    IconButton(nullptr, "Auto", ImVec2(20 * s, 0), 0, ImVec2(78 * s, 28 * s), 8, kTransparent, kWhite);
    IconButton(nullptr, "Auto##free", ImVec2(20 * s, 20 * s), 0, ImVec2(0, 0), 8, kTransparent, kWhite);
    autoLabel = ImGui::CalcTextSize("Auto");
  });
  EXPECT_FLOAT_EQ(ui.ItemRect("##Original")->GetWidth(), 36 * s);
  EXPECT_FLOAT_EQ(ui.ItemRect("##Original")->GetHeight(), 36 * s);
  EXPECT_FLOAT_EQ(ui.ItemRect("Auto")->GetWidth(), 78 * s);  // content fits in the frame
  EXPECT_FLOAT_EQ(ui.ItemRect("Auto")->GetHeight(), 28 * s);
  // Without a frame: image, padding, label, padding once more, padding on
  // both sides and the corner rounding.
  const auto free = ui.ItemRect("Auto##free");
  // Width = image + pad + label + pad + 2 × pad + rounding. Height is the taller of image and
  // label, plus 2 × pad.
  EXPECT_FLOAT_EQ(free->GetWidth(), 20 * s + 8 + autoLabel.x + 8 + 16 + style.FrameRounding);
  EXPECT_FLOAT_EQ(free->GetHeight(), std::max(20 * s, autoLabel.y) + 16);
}

// The first vertex an icon button emits is its background fill. A given background keeps its
// colour even when hovered. `kTransparent` makes the button use the style's Button colour, and
// ButtonHovered under the mouse.
TEST(IconButton, AGivenBackgroundKeepsItsColourTheStyleOnesFollowTheMouse) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  ImU32 givenFill = 0, styleFill = 0;
  ImU32 button = 0, hovered = 0;
  ui.WidgetFrame([&] {
    button = ImGui::GetColorU32(ImGuiCol_Button);
    hovered = ImGui::GetColorU32(ImGuiCol_ButtonHovered);
    givenFill = VerticesOf([] { IconButton(nullptr, "##given", ImVec2(20, 20), 0, ImVec2(36, 36), -1, kAccentBlue, kWhite); })
                    .at(0).col;
    styleFill = VerticesOf([] { IconButton(nullptr, "##style", ImVec2(20, 20), 0, ImVec2(36, 36), -1, kTransparent, kWhite); })
                    .at(0).col;
  });
  EXPECT_EQ(givenFill, Packed(kAccentBlue));
  EXPECT_EQ(styleFill, button);
  // `ui.Frame()` runs the widget frame again, so both fills are captured anew with the mouse over
  // the named button.
  ui.MoveMouse(ui.ItemRect("##given")->GetCenter());
  ui.Frame();
  EXPECT_EQ(givenFill, Packed(kAccentBlue));
  ui.MoveMouse(ui.ItemRect("##style")->GetCenter());
  ui.Frame();
  EXPECT_EQ(styleFill, hovered);
}

// Without a size the button hugs its label plus the frame padding on each side. A given size (66
// by 36) is taken as it is.
TEST(RoundedButton, FitsItsLabelOrTakesTheGivenSize) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  ImVec2 label;
  ui.WidgetFrame([&] {
    RoundedButton("Lumevo video tutorials");
    RoundedButton("Ok", ImVec2(66, 36));
    label = ImGui::CalcTextSize("Lumevo video tutorials");
  });
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_FLOAT_EQ(ui.ItemRect("Lumevo video tutorials")->GetWidth(), label.x + 2 * style.FramePadding.x);
  EXPECT_FLOAT_EQ(ui.ItemRect("Lumevo video tutorials")->GetHeight(), label.y + 2 * style.FramePadding.y);
  EXPECT_FLOAT_EQ(ui.ItemRect("Ok")->GetWidth(), 66);
  EXPECT_FLOAT_EQ(ui.ItemRect("Ok")->GetHeight(), 36);
}

TEST(PlusButton, ThePlusIsCentredInTheFrame) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  std::vector<ImDrawVert> vertices;
  ui.WidgetFrame([&] {
    // Zero rounding is pushed for this button only, and popped right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    vertices = VerticesOf([] { PlusButton("##plus", ImVec2(36, 132), ImVec2(20 / 1.5f, 20 / 1.5f), 2); });
    ImGui::PopStyleVar();
  });
  const ImRect box = *ui.ItemRect("##plus");
  ASSERT_GE(vertices.size(), 8u);
  // The plus is drawn last: the final eight vertices are its two bars, four each, across first and
  // then down.
  const Bounds across = BoundsOf(vertices, vertices.size() - 8, 4);
  const Bounds down = BoundsOf(vertices, vertices.size() - 4, 4);
  const ImVec2 c = box.GetCenter();
  // A plus 20 / 1.5 long, about 13.33 pixels, spans from c.x − 6.67 to c.x + 6.67, and each bar is
  // 2 thick.
  EXPECT_FLOAT_EQ(across.left, c.x - 10 / 1.5f);
  EXPECT_FLOAT_EQ(across.right, c.x + 10 / 1.5f);
  EXPECT_FLOAT_EQ(across.bottom - across.top, 2);
  EXPECT_FLOAT_EQ(down.top, c.y - 10 / 1.5f);
  EXPECT_FLOAT_EQ(down.right - down.left, 2);
}

// Without anti-aliasing every line is one quad of four vertices.
std::vector<Bounds> LinesOf(const std::function<void(ImDrawList*)>& draw) {
  // The list is built on ImGui's shared draw data outside any window and reset before use.
  // Clearing its flags turns anti-aliasing off, so each line becomes one quad, read back four
  // vertices at a time.
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.Flags = ImDrawListFlags_None;
  // The list gets a clip rectangle covering the whole display to draw into.
  list.PushClipRectFullScreen();
  draw(&list);
  std::vector<ImDrawVert> vertices(list.VtxBuffer.begin(), list.VtxBuffer.end());
  std::vector<Bounds> lines;
  for (std::size_t i = 0; i + 4 <= vertices.size(); i += 4) lines.push_back(BoundsOf(vertices, i, 4));
  return lines;
}

TEST(DashedLine, DashesAndGapsOfEqualLength) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  // An empty widget frame runs first, so ImGui has begun a frame before draw lists are built
  // outside one.
  ui.WidgetFrame([] {});
  const ImU32 white = IM_COL32_WHITE;
  const auto whole = LinesOf([&](ImDrawList* list) { AddDashedLine(list, ImVec2(0, 0), ImVec2(100, 0), 0, 1, white); });
  // ImGui draws lines through pixel centres, half a pixel on.
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_FLOAT_EQ(whole[0].left, 0.5f);
  EXPECT_FLOAT_EQ(whole[0].right, 100.5f);

  // A 100-pixel line with 2 here comes out as five 20-pixel pieces, three drawn: 0–20, 40–60 and
  // 80–100.
  const auto three = LinesOf([&](ImDrawList* list) { AddDashedLine(list, ImVec2(0, 0), ImVec2(100, 0), 2, 1, white); });
  ASSERT_EQ(three.size(), 3u);
  const float expected[3][2] = {{0, 20}, {40, 60}, {80, 100}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(three[i].left, expected[i][0] + 0.5f, 1e-4) << i;
    EXPECT_NEAR(three[i].right, expected[i][1] + 0.5f, 1e-4) << i;
  }
  // The distances are whole pixels: 100.9 draws as 100.
  const auto cut = LinesOf([&](ImDrawList* list) { AddDashedLine(list, ImVec2(0, 0), ImVec2(100.9f, 0), 0, 1, white); });
  // Only the length is truncated, 100.9 to 100. The half-pixel offset is still added, giving
  // 100.5.
  EXPECT_FLOAT_EQ(cut.at(0).right, 100.5f);
}

TEST(DashedRect, EdgesInsetFromTheCornersAndOneDiagonalPerCorner) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  int lines = 0;
  ui.Frame([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("##drop", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Clearing the window list's flags turns anti-aliasing off, so every dash and diagonal is one
    // quad. That makes the vertex count divided by four a count of lines.
    list->Flags = ImDrawListFlags_None;
    const int before = list->VtxBuffer.Size;
    DrawDashedRect("##dashedrect", ImVec2(20, 20), ImVec2(380, 280), 6, 2, IM_COL32_WHITE);
    lines = (list->VtxBuffer.Size - before) / 4;
    ImGui::End();
  });
  // 360 / 6 / 2 = 30 dashes (31 drawn) across, 260 / 6 / 2 = 21 (22 drawn) down, and four corners.
  EXPECT_EQ(lines, 2 * 31 + 2 * 22 + 4);
  // Besides drawing, the dashed rectangle registers an item spanning its two corners.
  const auto rect = ui.ItemRect("##dashedrect");
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->Min.x, 20);
  EXPECT_FLOAT_EQ(rect->Max.y, 280);
}

TEST(RoundedImage, SizeHoverAndBorder) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  bool hovered = false;
  std::size_t withBorder = 0, without = 0;
  // The texture id only has to be non-null; what the vertices carry is counted, and no texture is
  // ever sampled.
  void* picture = reinterpret_cast<void*>(0x10);
  ui.WidgetFrame([&] {
    // A border size of 6 is pushed, so a coloured border adds vertices. With `kTransparent` as its
    // colour the first image must emit fewer.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 6.0f);
    without = VerticesOf([&] { RoundedImage("##a", picture, ImVec2(198, 132), {0, 0}, {1, 1}, kWhite, kTransparent); }).size();
    withBorder = VerticesOf([&] {
                   hovered = RoundedImage("##b", picture, ImVec2(88, 132), {0, 0}, {1, 1}, kWhite, kAccentBlue);
                 }).size();
    ImGui::PopStyleVar();
  });
  EXPECT_FLOAT_EQ(ui.ItemRect("##a")->GetWidth(), 198);
  EXPECT_FLOAT_EQ(ui.ItemRect("##b")->GetWidth(), 88);
  EXPECT_GT(withBorder, without);
  EXPECT_FALSE(hovered);
  // `hovered` is the return value of the repeated widget frame, so it turns true only once a frame
  // runs with the mouse over the image.
  ui.MoveMouse(ui.ItemRect("##b")->GetCenter());
  ui.Frame();
  EXPECT_TRUE(hovered);
}

TEST(StrengthSlider, HeightValueAndDrag) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = 144, .width = 1920, .height = 1080});
  const float s = engine.uiScale;
  float percent = 50;
  int changes = 0;
  float labelHeight = 0;
  ui.WidgetFrame([&] {
    ImGui::PushItemWidth(300);
    const float zero = 0, hundred = 100;
    // The slider's last argument is 24 scaled pixels truncated to whole pixels before being passed
    // as a float.
    changes += DrawStrengthSlider("##alpha", ImGuiDataType_Float, &percent, &zero, &hundred, "Blend: %.0f", 0,
                                  static_cast<float>(static_cast<int>(24 * s)));
    ImGui::PopItemWidth();
    // With the text after "##" hidden, the label measures zero wide but one line of the font high.
    // The frame must be at least 36 high, or that line plus the vertical frame padding, whichever
    // is larger, floored.
    labelHeight = ImGui::CalcTextSize("##alpha", nullptr, true).y;
  });
  const ImRect frame = *ui.ItemRect("##alpha");
  EXPECT_FLOAT_EQ(frame.GetWidth(), 300);
  EXPECT_FLOAT_EQ(frame.GetHeight(), std::floor(std::max(36.0f, labelHeight + ImGui::GetStyle().FramePadding.y)));
  // A click one pixel inside the right end sets the top of the 0–100 range.
  ui.ClickAt(ImVec2(frame.Max.x - 1, frame.GetCenter().y));
  EXPECT_FLOAT_EQ(percent, 100);
  EXPECT_GE(changes, 1);
}

// The value's text never lies under the knob, wherever the knob is, and is
// never cut short: at the scales of common desktops, in a roomy bar and in
// one too narrow for it (a small window at a high scale), which grows about
// its place.
TEST(StrengthSlider, TheValueIsWrittenWholeBesideTheKnob) {
  for (const double dpi : {96.0, 144.0, 192.0}) {
    PhotoCreator engine(true);
    test::ScreenHarness ui(engine, {.dpi = dpi});
    const float s = engine.uiScale;
    // The two widths are a roomy 300 scaled pixels and a fixed 100, which is too narrow at high
    // scales and makes the bar grow.
    for (const int width : {static_cast<int>(300 * s), 100}) {
      for (const float value : {0.0f, 30.0f, 50.0f, 70.0f, 100.0f}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI, width " + std::to_string(width) + ", value " + std::to_string(value));
        std::vector<ImDrawVert> vertices;
        float left = 0;
        ui.WidgetFrame([&] {
          Screens(engine).strengthPercent = value;
          // The bar starts at x = 200 in the window. `left` records that place on screen, so the
          // grown frame can be checked to stay centred on it.
          ImGui::SetCursorPosX(200);
          left = ImGui::GetCursorScreenPos().x;
          vertices = VerticesOf([&] { engine.DrawOpacitySlider(width); });
        });
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        // The mask keeps the colour channels and drops alpha. The knob is then found by its colour
        // alone, whatever its opacity.
        const ImU32 rgb = IM_COL32(255, 255, 255, 0);
        const ImU32 knobColour = Packed(ImGui::GetStyle().Colors[ImGuiCol_SliderGrab]) & rgb;
        Bounds knob, text;
        int glyphVertices = 0;
        for (const ImDrawVert& v : vertices) {
          // Glyphs sample the font atlas; shapes its white pixel.
          const bool glyph = v.uv.x != white.x || v.uv.y != white.y;
          glyphVertices += glyph;
          // Text vertices and knob vertices are gathered into separate bounds; the frame's other
          // shapes are ignored.
          Bounds* b = glyph ? &text : (v.col & rgb) == knobColour ? &knob : nullptr;
          if (b == nullptr) continue;
          b->left = std::min(b->left, v.pos.x), b->right = std::max(b->right, v.pos.x);
        }
        // The format "Blend: %.0f" prints a space that draws no glyph, so only the other
        // characters count, four vertices each. Value 30 gives "Blend:30", 8 glyphs and 32
        // vertices.
        const std::string shown = "Blend:" + std::to_string(static_cast<int>(value));  // its glyphs, blank aside
        EXPECT_EQ(glyphVertices, 4 * static_cast<int>(shown.size()));
        ASSERT_LT(knob.left, knob.right);
        ASSERT_LT(text.left, text.right);
        const ImRect frame = *ui.ItemRect("##alpha");
        // The text must end left of the knob or start right of it, with a one-pixel allowance at
        // the touching edge.
        EXPECT_TRUE(text.right <= knob.left + 1 || text.left >= knob.right - 1)
            << "text " << text.left << ".." << text.right << ", knob " << knob.left << ".." << knob.right;
        EXPECT_GE(text.left, frame.Min.x);
        EXPECT_LE(text.right, frame.Max.x);
        EXPECT_GE(frame.GetWidth(), static_cast<float>(width));
        EXPECT_NEAR(frame.GetCenter().x, left + width / 2.0f, 1.0f);  // grown about its place
      }
    }
  }
}

TEST(ComboBox, OpensItsListAndTakesTheGivenWidth) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  bool open = false;
  int chosen = 0;
  ui.WidgetFrame([&] {
    // `ComboBox` returns true while its list is open. `EndCombo` is called only then, as the items
    // are drawn.
    open = ComboBox("##GPUcombo", chosen == 0 ? "Portable device" : "Second", ImVec2(300, 28));
    if (open) {
      if (ImGui::Selectable("Second")) chosen = 1;
      ImGui::EndCombo();
    }
  });
  EXPECT_FALSE(open);
  EXPECT_FLOAT_EQ(ui.ItemRect("##GPUcombo")->GetWidth(), 300);
  EXPECT_FLOAT_EQ(ui.ItemRect("##GPUcombo")->GetHeight(), 28);
  ui.Click("##GPUcombo");
  EXPECT_TRUE(open);
  ui.Frame();
  EXPECT_TRUE(open);  // stays open until an item is chosen
}

// A preview longer than the box is not cut mid-text without a sign: it ends
// in an ellipsis inside the box, and the whole text shows while hovered. A
// preview that fits has no tooltip.
TEST(ComboBox, ALongPreviewEndsInAnEllipsisAndShowsWholeWhenHovered) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  const std::string name = "pthread-skylake-avx512-Intel(R) Xeon(R) Processor";
  // The style is changed before the loop, so the combo's chevron is drawn with plain geometry. Any
  // vertex that samples off the white pixel is then a glyph of the preview text.
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;  // the chevron then samples no glyph texels
  for (const float width : {150.0f, 600.0f}) {
    SCOPED_TRACE(width);
    std::vector<ImDrawVert> vertices;
    ui.WidgetFrame([&] { vertices = VerticesOf([&] { ComboBox("##GPUcombo", name.c_str(), ImVec2(width, 28), 0); }); });
    const ImRect box = *ui.ItemRect("##GPUcombo");
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    Bounds text;
    for (const ImDrawVert& v : vertices) {
      if (v.uv.x != white.x || v.uv.y != white.y) text.right = std::max(text.right, v.pos.x);
    }
    // The arrow square, as wide as the box is high, plus the horizontal padding is kept free. At
    // width 150 and height 28, the text must end by 150 − 28 − padding.x from the left edge.
    const float arrowLeft = box.Max.x - (box.GetHeight() + ImGui::GetStyle().FramePadding.x);
    EXPECT_LE(text.right, arrowLeft);
    ui.MoveMouse(box.GetCenter());
    ui.Frames(2);
    // Only the 150-pixel box cuts the name, so only that case may show a tooltip.
    EXPECT_EQ(test::ScreenHarness::WindowShown("##Tooltip_00"), width < 300);
    // The mouse is moved off and two frames run, so no tooltip is left over for the next width.
    ui.MoveMouse(ImVec2(-100, -100));
    ui.Frames(2);
  }
}

TEST(HoldButton, ShowsTheMaskWhileHeldOrWhileP) {
  PhotoCreator engine(true);
  test::ScreenHarness ui(engine);
  bool previewDuringHold = false;
  ui.WidgetFrame([&] {
    engine.DrawExtraViewButtons();
    // `previewDuringHold` is or-ed across every frame of the hold, so one frame with the preview
    // on is enough.
    previewDuringHold |= engine.previewMode;
  });
  EXPECT_FALSE(engine.previewMode);
  ASSERT_TRUE(ui.FindItem("##"));
  ui.Hold("##", 5);
  EXPECT_TRUE(previewDuringHold);
  ui.Frame();  // the release itself still counts as held
  EXPECT_FALSE(engine.previewMode);
  EXPECT_TRUE(engine.viewChanged);

  engine.viewChanged = false;
  // Holding P for three frames turns the preview on and marks the view changed, as holding the
  // button does.
  ui.KeyDown(SDL_SCANCODE_P);
  ui.Frames(3);
  EXPECT_TRUE(engine.previewMode);
  EXPECT_TRUE(engine.viewChanged);
  ui.KeyUp(SDL_SCANCODE_P);
  ui.Frame();
  EXPECT_FALSE(engine.previewMode);

  // While a batch runs the editor is locked: P shows nothing either.
  Screens(engine).batchLocked = true;
  ui.KeyDown(SDL_SCANCODE_P);
  ui.Frames(3);
  EXPECT_FALSE(engine.previewMode);
  ui.KeyUp(SDL_SCANCODE_P);
  ui.Frame();
  Screens(engine).batchLocked = false;

  // Hovered, not held: the tooltip.
  ui.MoveMouse(ui.ItemRect("##")->GetCenter());
  ui.Frames(2);
  EXPECT_TRUE(test::ScreenHarness::WindowShown("##Tooltip_00"));
}

TEST(SpinnerWindow, CentredAboveEverythingAndDeafToTheMouse) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = 144});
  const float s = engine.uiScale;
  // This first call clears any request still pending, so the next one shows what the spinner frame
  // itself asked for.
  TakeAnimationRequest();
  ui.Frame([] { ShowSpinnerWindow("nothappy"); });
  EXPECT_TRUE(TakeAnimationRequest()) << "a turning spinner keeps the frames coming";
  ui.Frame();
  const ImGuiWindow* window = test::ScreenHarness::Window("nothappywin");
  ASSERT_NE(window, nullptr);
  // The window is 80 scaled pixels square and centred on the 1280 by 720 display. Its corner sits
  // 40 scaled pixels up and left of (640, 360).
  EXPECT_FLOAT_EQ(window->Pos.x, 640 - 40 * s);
  EXPECT_FLOAT_EQ(window->Pos.y, 360 - 40 * s);
  EXPECT_FLOAT_EQ(window->Size.x, 80 * s);
  EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoMouseInputs);
  // Only the arc shows: the ring behind it is transparent.
  bool visible = false, seenInvisible = false;
  for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
    const ImU32 alpha = v.col >> IM_COL32_A_SHIFT;
    if (alpha == 0) seenInvisible = true;
    // `visible` ends up reflecting the last fully opaque vertex, which must carry the accent
    // colour without its alpha.
    if (alpha == 255) visible = (v.col & 0x00FFFFFF) == (Packed(kAccentBlue) & 0x00FFFFFF);
  }
  EXPECT_TRUE(seenInvisible);
  EXPECT_TRUE(visible);
  TakeAnimationRequest();
  ui.Frame([] {});
  EXPECT_FALSE(TakeAnimationRequest()) << "gone, it lets the window rest";
}

TEST(DialogHeader, CloseButtonAtTheRightEndRunsTheCloseAction) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = 144});
  const float s = engine.uiScale;
  int closes = 0;
  ui.WidgetFrame([&] {
    DrawDialogHeader(engine.fonts.at(1), "Are you sure?", nullptr, static_cast<int>(556 * s), [&] { ++closes; },
                     12 * s);
  });
  // The cross's id is "##CANCELCLOSE" followed by the title, the same form the "Not happy?" tests
  // click.
  const auto close = ui.ItemRect("##CANCELCLOSEAre you sure?");
  ASSERT_TRUE(close);
  const ImGuiWindow* window = test::ScreenHarness::Window(test::ScreenHarness::kWidgetWindow);
  // The cross is 28 scaled pixels wide and ends 12 scaled pixels before the header's 556-pixel
  // right end. At s = 1.5 that puts it 834 − 42 − 18 = 774 pixels into the window.
  EXPECT_FLOAT_EQ(close->Min.x - window->Pos.x, 556 * s - 28 * s - 12 * s);
  EXPECT_FLOAT_EQ(close->GetWidth(), 28 * s);  // the title is not repeated beside the cross
  ui.Click("##CANCELCLOSEAre you sure?");
  EXPECT_EQ(closes, 1);
}

// The screens write their colours as 8-bit values, alpha included: the
// veils of the dim and "Start over" buttons are a tenth, a quarter, 0.35 and
// a half of full cover.
TEST(Rgba, AlphaIsOnTheSameEightBitScaleAsTheColour) {
  const struct {
    float alpha8;
    float expected;
  } cases[] = {{25.5f, 0.1f}, {63.75f, 0.25f}, {89.25f, 0.35f}, {127.5f, 0.5f}, {255, 1.0f}, {0, 0.0f}};
  for (const auto& c : cases) {
    const ImVec4 colour = Rgba(196, 204, 212, c.alpha8);
    // Alpha is divided by 255 like the colour channels, so 25.5 gives 0.1 and 127.5 gives 0.5.
    // Exact equality is expected, not nearness.
    EXPECT_EQ(colour.w, c.expected) << c.alpha8;
    EXPECT_EQ(colour.x, 196 / 255.0f);
    EXPECT_EQ(colour.z, 212 / 255.0f);
  }
}

TEST(TextSplit, EverySeparatorCuts) {
  using Parts = std::vector<std::string>;
  // A trailing separator yields a trailing empty part. N separators always give N + 1 parts.
  EXPECT_EQ(SplitString("Device used\tPortable\tcpu\t", '\t'), (Parts{"Device used", "Portable", "cpu", ""}));
  // Empty input still yields one empty part, never an empty list.
  EXPECT_EQ(SplitString("", '\t'), (Parts{""}));
  EXPECT_EQ(SplitString("\t", '\t'), (Parts{"", ""}));
  EXPECT_EQ(SplitString("one", '\n'), (Parts{"one"}));
}

}  // namespace
}  // namespace tarsel
