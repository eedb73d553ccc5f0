// corvane-devices: writes the machine's OpenCL devices on its standard output
// (see DeviceListText), so that the library learns them without loading the
// platforms' drivers into its own process.
#include <cstdio>
#include <cstdlib>

#include "opencl_listing.h"

int main() {
  // The CPU driver learns the processor's layout through hwloc, whose CPUID
  // probe moves this thread onto every processor in turn: on a busy machine
  // each move waits for that processor's queue, a third of a second in all,
  // and the list it gives is the same from the kernel's description alone.
  // A choice of the user's own is kept.
  setenv("HWLOC_COMPONENTS", "-x86", 0);
  const std::string text = corvane::DeviceListText(corvane::ListDevicesHere());
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
