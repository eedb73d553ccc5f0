// The program's own controls, drawn with ImGui's item machinery the way its
// stock widgets are: each draws one item at the layout cursor, keeps no state
// of its own and returns what the user did in this frame. Sizes are in pixels
// and already scaled by the caller unless a comment says otherwise; colours
// come from the current ImGui style.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace tarsel {

// An ImGui colour from 8-bit red, green, blue and alpha (alpha too on the
// 0..255 scale, fractions allowed).
inline ImVec4 Rgba(int r, int g, int b, float a) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

// The accent blue of buttons and switches, and the greys of the screens.
inline const ImVec4 kAccentBlue = Rgba(10, 122, 255, 255);
inline const ImVec4 kAccentBlueLight = Rgba(32, 154, 255, 255);
inline const ImVec4 kDarkGrey = Rgba(65, 65, 65, 255);
inline const ImVec4 kLightGrey = Rgba(168, 168, 168, 255);
inline const ImVec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const ImVec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// A switch of 1.4 × 28 by 28 pixels at the UI scale, with the label after it
// (`switchFirst`) or before it; the box is at least `minimumWidth` wide. Only
// the switch itself reacts to the mouse. True in the frame it was toggled.
bool DrawToggleSwitch(const char* label, bool* value, float minimumWidth, bool switchFirst);

// ImGui's button with its label aligned (ButtonTextAlign) in the whole frame;
// a size component of 0 fits the label.
bool RoundedButton(const char* label, const ImVec2& size = ImVec2(0, 0), ImGuiButtonFlags flags = 0);

// A button with an image and, unless the label is hidden ("##..."), the label
// after it. An image size component <= 0 takes the other one; `textWidth`
// reserves room for a label narrower than it. With frameSize.x > 0 the
// button is at least that frame; otherwise it fits image and label with
// `padding` around (negative: the style's frame padding). A `background`
// with alpha > 0 fills it whatever the mouse does; otherwise the style's
// button colours do. No image is drawn without a texture or with a
// transparent `tint`.
bool IconButton(ImTextureID texture, const char* label, ImVec2 imageSize, float textWidth, ImVec2 frameSize,
                int padding, const ImVec4& background, const ImVec4& tint, const ImVec2& uv0 = ImVec2(0, 0),
                const ImVec2& uv1 = ImVec2(1, 1), ImDrawFlags corners = ImDrawFlags_RoundCornersAll);

// A slider whose grab is a disc as high as the frame, with the part left of
// it filled in the button colour and the value centred beside the disc; at
// least `minimumHeight` high, as wide as the item width. Ctrl+click types a
// value unless `flags` forbid input. True when the value changed.
bool DrawStrengthSlider(const char* label, ImGuiDataType dataType, void* value, const void* minimum,
                        const void* maximum, const char* format, ImGuiSliderFlags flags, float minimumHeight);
// The wider of the two parts of `frame` left and right of a knob centred at
// `knobCentreX`: where the slider writes its value.
ImRect KnobFreeSide(const ImRect& frame, float knobCentreX, float knobRadius);
// The narrowest strength slider `height` high in which a text `textWidth`
// wide fits beside the knob wherever the knob is.
float StrengthSliderWidthToFit(float textWidth, float height);

// The opener of a combo box with a drawn chevron, `size.x` wide when that
// leaves room for the label and arrow (else the item width) and at least
// `size.y` high. True while its list is open: the caller then adds the items
// and calls ImGui::EndCombo().
bool ComboBox(const char* label, const char* preview, const ImVec2& size, ImGuiComboFlags flags = 0);

// `dashCount` + 1 dashes from `from` to `to`, with gaps as long as the dashes,
// starting and ending with a dash.
void AddDashedLine(ImDrawList* drawList, const ImVec2& from, const ImVec2& to, int dashCount, float thickness,
                   ImU32 colour);

// A dashed frame from `topLeft` to `bottomRight` (in the current window's
// coordinates) with short diagonal corners, its dashes about `dashUnit` long.
// It takes no room in the layout.
void DrawDashedRect(const char* id, const ImVec2& topLeft, const ImVec2& bottomRight, float dashUnit, float thickness,
                    ImU32 colour);

// An image with the style's frame rounding on `corners` and, when `border`
// is not transparent, an outline of the style's frame border size. True
// while the mouse is over it.
bool RoundedImage(const char* id, ImTextureID texture, const ImVec2& size, const ImVec2& uv0, const ImVec2& uv1,
                  const ImVec4& tint, const ImVec4& border, ImDrawFlags corners = ImDrawFlags_RoundCornersAll);

// A button frame with a plus sign of `plusSize` and bars `barThickness` thick,
// in the text colour, centred in it.
bool PlusButton(const char* label, const ImVec2& size, const ImVec2& plusSize, float barThickness,
                ImGuiButtonFlags flags = 0);

}  // namespace tarsel
