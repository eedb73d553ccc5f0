// corvane-devices: writes the machine's OpenCL devices on its standard output
// (see DeviceListText), so that the library learns them without loading the
// platforms' drivers into its own process.
#include <cstdio>

#include "opencl_listing.h"

int main() {
  const std::string text = corvane::DeviceListText(corvane::ListDevicesHere());
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
