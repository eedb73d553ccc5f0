// The monitor's profile handed on as a file. The X server gives a profile's
// bytes, while colour management takes the profile by path (a path that
// changes whenever the profile changes), so the current usable profile is
// written into a private folder of this process in the user's cache folder
// (cache_folder.h). Only the current profile is kept, on the disk and in
// memory. The folder goes with the object; one left by a run that was killed
// goes with the next run's first profile file (process_folder.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/process_folder.h"

namespace tarsel::platform {

// True for bytes that LittleCMS opens as an RGB profile.
bool IsUsableMonitorProfile(std::span<const std::uint8_t> bytes);

class MonitorProfileFiles {
 public:
  MonitorProfileFiles() = default;
  MonitorProfileFiles(const MonitorProfileFiles&) = delete;
  MonitorProfileFiles& operator=(const MonitorProfileFiles&) = delete;

  // The file that holds `bytes`: the same path for the same bytes as the last
  // call, a path never given before for other bytes, whose file replaces the
  // last one. Empty (meaning sRGB) for no bytes, for bytes that are not a
  // usable RGB profile (one line on standard error, once for the same bytes
  // in a row) or when the file cannot be written (one line on standard error).
  std::filesystem::path PathFor(std::span<const std::uint8_t> bytes);

 private:
  void ForgetCurrent();
  ProcessFolder folder_;
  int filesWritten_ = 0;
  std::vector<std::uint8_t> currentBytes_;
  std::filesystem::path currentPath_;
};

}  // namespace tarsel::platform
