// Peak resident memory of the benchmark process, for bytes-per-pixel figures.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tarsel::bench {

// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); -1 when absent.
inline std::int64_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  return -1;
}

// Resets the peak resident size to the current one (Linux clear_refs 5).
inline void ResetPeakResidentSize() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace tarsel::bench
