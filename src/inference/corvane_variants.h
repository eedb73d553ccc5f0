// The variants of the inference library and the shared libraries each one
// needs, under their Linux names.
#pragma once

#include <string>
#include <vector>

namespace tarsel {

enum CorvaneVariant : int {
  kCorvaneNone = 0,
  kCorvaneCuda = 1,
  kCorvaneCpuOpenCv = 2,
  kCorvaneOpenCl = 3,
};

// File names of the CUDA libraries that the CUDA variant loads first, in load
// order; empty for every other variant.
std::vector<std::string> CudaModulesOf(int variant);

// System libraries of a variant, in load order, loaded by bare name; empty
// for an unknown variant.
std::vector<std::string> SystemDependenciesOf(int variant);

// Main library of the OpenCL variant when the caller names none.
inline constexpr char kOpenClLibraryName[] = "libcorvanecl.so";
// Main library of the CPU variant, whatever name the caller passes.
inline constexpr char kOpenCvVariantLibraryName[] = "libcorvanecv.so";
// The OpenCV library that the CPU variant needs beside it.
inline constexpr char kOpenCvLibraryName[] = "libopencv_world.so.4.5";

}  // namespace tarsel
