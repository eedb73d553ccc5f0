/*
 * Works out the desktop DPI. ReadDesktopDpi fetches the X server's resource string through a
 * short-lived display connection and reads GDK_SCALE, and ChooseDesktopDpi takes the first usable
 * of Xft.dpi, that scale times 96, and 96. Each trimmed text must be wholly a number within
 * bounds, or that source is skipped.
 */
#include "platform/display_dpi.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cstdlib>

#include "platform/plain_text.h"

namespace tarsel::platform {
namespace {

// Beyond these a value is a typing error rather than a screen.
constexpr double kMinimumDpi = 24.0;
constexpr double kMaximumDpi = 960.0;
constexpr long kMaximumGdkScale = 8;

std::optional<double> ParseDpi(const std::string& text) {
  const std::string value = Trim(text);
  double dpi = 0;
  // from_chars ignores the locale, so "96.5" reads the same everywhere.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  // Written as a negation so that a parsed NaN is rejected too.
  if (!(dpi >= kMinimumDpi && dpi <= kMaximumDpi)) return std::nullopt;
  return dpi;
}

std::optional<long> ParseGdkScale(const std::string& text) {
  const std::string value = Trim(text);
  long scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  // GDK_SCALE "2" gives 192 DPI in ChooseDesktopDpi; "0" or "9" gives none.
  if (scale < 1 || scale > kMaximumGdkScale) return std::nullopt;
  return scale;
}

std::optional<std::string> XResourcesOfSession() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<std::string> resources;
  // The text belongs to the display, so it is copied before XCloseDisplay.
  if (const char* text = XResourceManagerString(display)) resources = text;
  XCloseDisplay(display);
  return resources;
}

}  // namespace

std::optional<double> FindXftDpi(const std::string& resources) {
  // Read the X way: comments, continued lines, escapes and loose bindings
  // ("*dpi") mean what they mean to every other X client.
  XrmInitialize();
  const XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  if (database == nullptr) return std::nullopt;
  char* type = nullptr;
  XrmValue value{};
  std::optional<double> dpi;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = ParseDpi(std::string(value.addr));
  // value.addr points into the database, so the text was copied into ParseDpi's argument before
  // this.
  XrmDestroyDatabase(database);
  return dpi;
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
