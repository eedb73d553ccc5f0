// The busy spinner: a three-quarter arc turning around its centre, as one
// item or in a small window of its own in the middle of the screen.
#pragma once

#include <functional>
#include <string>

#include <imgui.h>

namespace tarsel {

// The radius of the spinner's outline at an angle; kind 0 is a circle.
struct ShapeRadius {
  float radius = 0;
  int kind = 0;
  float operator()(float angle) const {
    (void)angle;
    return radius;
  }
};

// Strokes the open polyline through `count` points, point i at `centre` +
// `offsetOf(i)`, on the current window's draw list.
void DrawGeneratedPolyline(const ImVec2& centre, int count, const std::function<ImVec2(int)>& offsetOf, ImU32 colour,
                           float thickness);

// The spinner as one item of 2 × radius by 2 × (radius + frame padding):
// a ring in `background` and an arc of `arcAngle` radians in `colour`,
// turning at `speed` radians per second of ImGui's clock.
void DrawSpinner(const char* label, float radius, float thickness, const ImVec4& colour, const ImVec4& background,
                 float speed, float arcAngle);

// An 80 × 80 window (at the UI scale) centred on the screen, named `id` +
// "win", above every other window, ignoring the mouse, with the blue spinner.
void ShowSpinnerWindow(const std::string& id);

}  // namespace tarsel
