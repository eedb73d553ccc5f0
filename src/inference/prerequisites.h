// The checks that the system libraries the program cannot work without are
// there: before any inference-library instance exists, the OpenCL loader,
// which the OpenCL variant of the inference library is built against; and
// before the window opens, the OpenGL library that the window draws with.
// The command line draws nothing, so it runs without OpenGL (a server with no
// display), and a loader with no OpenCL platform behind it is enough: the
// inference library then runs on the processor and says so.
#pragma once

#include <string>

namespace tarsel {

struct PrerequisiteLibraries {
  std::string openCl = "libOpenCL.so.1";
  std::string gl = "libGL.so.1";
};

// Loads the OpenCL loader (it stays loaded for the whole run). When it is
// missing: one message box, in Russian when the user's language is Russian,
// and a false result.
bool CheckPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName);

// The same for the OpenGL library, before the window opens.
bool CheckWindowPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName);

}  // namespace tarsel
