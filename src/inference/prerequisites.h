// The check, before any inference-library instance exists, that the two
// system libraries the program cannot work without are there: the OpenCL
// loader with at least one OpenCL platform behind it, and the OpenGL library
// that the window draws with.
#pragma once

#include <string>

namespace tarsel {

struct PrerequisiteLibraries {
  std::string openCl = "libOpenCL.so.1";
  std::string gl = "libGL.so.1";
};

// Loads both libraries (they stay loaded for the whole run). The first that
// is missing or unusable costs one message box, in Russian when the user's
// language is Russian, and a false result; the OpenGL library is not tried
// after a failed OpenCL check.
bool CheckPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName);

}  // namespace tarsel
