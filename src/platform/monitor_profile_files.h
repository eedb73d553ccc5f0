// The monitor's profile handed on as a file. The X server gives a profile's
// bytes, while colour management takes the profile by path (a path that
// changes whenever the profile changes), so each distinct usable profile is
// written once into a private folder of the temporary folder. The folder is
// removed with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace tarsel::platform {

// True for bytes that LittleCMS opens as an RGB profile.
bool IsUsableMonitorProfile(std::span<const std::uint8_t> bytes);

class MonitorProfileFiles {
 public:
  MonitorProfileFiles() = default;
  ~MonitorProfileFiles();
  MonitorProfileFiles(const MonitorProfileFiles&) = delete;
  MonitorProfileFiles& operator=(const MonitorProfileFiles&) = delete;

  // The file that holds `bytes`: the same path for the same bytes, a new one
  // for other bytes. Empty (meaning sRGB) for no bytes, for bytes that are not
  // a usable RGB profile (one line on standard error) or when the file cannot
  // be written (one line on standard error).
  std::filesystem::path PathFor(std::span<const std::uint8_t> bytes);

 private:
  bool MakeFolder();
  std::filesystem::path folder_;
  std::vector<std::pair<std::vector<std::uint8_t>, std::filesystem::path>> stored_;
};

}  // namespace tarsel::platform
