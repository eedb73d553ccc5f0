// The colour profile of the monitor that shows the window. The GUI thread
// reads the monitor's profile and publishes it here as an ICC file; every
// other thread uses the last profile published.
#pragma once

#include <filesystem>

namespace tarsel::platform {

// The ICC profile file of the monitor that holds `window`; empty when unknown
// (the display is then taken as sRGB).
std::filesystem::path GetMonitorIccProfilePath(const void* window);

// Makes `path` the monitor's profile from now on; an empty path means none.
void PublishMonitorIccProfilePath(const std::filesystem::path& path);

}  // namespace tarsel::platform
