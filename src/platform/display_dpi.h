// The DPI the desktop asks programs to draw at, from which the UI scale
// follows: the X resource Xft.dpi, else the integer factor GDK_SCALE times 96,
// else 96.
#pragma once

#include <optional>
#include <string>

namespace tarsel::platform {

constexpr double kStandardDpi = 96.0;

// The value of "Xft.dpi" in an X resource text (what xrdb loads into the
// server: "name:\tvalue" lines); nullopt when absent or not a usable DPI.
std::optional<double> FindXftDpi(const std::string& resources);

// The DPI from the two sources, as text (nullopt when unset): a usable Xft.dpi
// wins, then a usable GDK_SCALE (a whole factor of at least 1), then 96.
double ChooseDesktopDpi(const std::optional<std::string>& xftDpiResources, const std::optional<std::string>& gdkScale);

// The desktop's DPI for the running session (reads the X server's resources
// and the environment).
double ReadDesktopDpi();

}  // namespace tarsel::platform
