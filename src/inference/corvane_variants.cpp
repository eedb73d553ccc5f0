#include "inference/corvane_variants.h"

namespace tarsel {

namespace {

// The C++ runtime, the compiler's support library, the C library and the
// maths library stand where the Windows build names its runtime DLLs; the
// registry and path helpers of Windows live in the C library here.
constexpr char kCxxRuntime[] = "libstdc++.so.6";
constexpr char kCompilerRuntime[] = "libgcc_s.so.1";
constexpr char kCLibrary[] = "libc.so.6";
constexpr char kMathLibrary[] = "libm.so.6";

}  // namespace

std::vector<std::string> CudaModulesOf(int variant) {
  if (variant != kCorvaneCuda) return {};
  return {"libcudart.so.9.0", "libcublas.so.9.0",   "libcufft.so.9.0",
          "libcurand.so.9.0", "libcusolver.so.9.0", "libcudnn.so.7"};
}

std::vector<std::string> SystemDependenciesOf(int variant) {
  switch (variant) {
    case kCorvaneCuda:
      return {"libcuda.so.1", kCxxRuntime, kCLibrary, kCLibrary,    kCompilerRuntime, kCLibrary, kCLibrary, kCLibrary,
              kCLibrary,      kCLibrary,   kCLibrary, kMathLibrary, kCLibrary,        kCLibrary, kCLibrary, kCLibrary};
    case kCorvaneCpuOpenCv:
      return {kCxxRuntime, kCompilerRuntime, kCLibrary, kMathLibrary, kCLibrary};
    case kCorvaneOpenCl:
      return {"libOpenCL.so.1", kCLibrary, kMathLibrary, kCLibrary};
    default:
      return {};
  }
}

}  // namespace tarsel
