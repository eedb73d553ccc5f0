#include "platform/display_dpi.h"

#include <X11/Xlib.h>

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace tarsel::platform {
namespace {

// Beyond these a value is a typing error rather than a screen.
constexpr double kMinimumDpi = 24.0;
constexpr double kMaximumDpi = 960.0;
constexpr long kMaximumGdkScale = 8;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<double> ParseDpi(const std::string& text) {
  const std::string value = Trim(text);
  double dpi = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (!(dpi >= kMinimumDpi && dpi <= kMaximumDpi)) return std::nullopt;
  return dpi;
}

std::optional<long> ParseGdkScale(const std::string& text) {
  const std::string value = Trim(text);
  long scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (scale < 1 || scale > kMaximumGdkScale) return std::nullopt;
  return scale;
}

std::optional<std::string> XResourcesOfSession() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<std::string> resources;
  if (const char* text = XResourceManagerString(display)) resources = text;
  XCloseDisplay(display);
  return resources;
}

}  // namespace

std::optional<double> FindXftDpi(const std::string& resources) {
  std::istringstream lines(resources);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
    return ParseDpi(line.substr(colon + 1));
  }
  return std::nullopt;
}

double ChooseDesktopDpi(const std::optional<std::string>& xftDpiResources, const std::optional<std::string>& gdkScale) {
  if (xftDpiResources) {
    if (const auto dpi = FindXftDpi(*xftDpiResources)) return *dpi;
  }
  if (gdkScale) {
    if (const auto scale = ParseGdkScale(*gdkScale)) return kStandardDpi * static_cast<double>(*scale);
  }
  return kStandardDpi;
}

double ReadDesktopDpi() {
  const char* gdkScale = std::getenv("GDK_SCALE");
  return ChooseDesktopDpi(XResourcesOfSession(), gdkScale ? std::optional<std::string>(gdkScale) : std::nullopt);
}

}  // namespace tarsel::platform
