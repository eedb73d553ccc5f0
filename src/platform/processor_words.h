// The processor's identification words (CPUID leaf 1), which name its model,
// stepping and features; part of the machine's device id.
#pragma once

#include <cstdint>

namespace tarsel::platform {

struct CpuidWords {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// CPUID leaf 1, sub-leaf 0; all zero on a processor without CPUID.
CpuidWords ReadCpuidLeaf1();

}  // namespace tarsel::platform
