// The OpenCL devices of the machine, as the ICD loader lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct OpenClDevice {
  std::string name;
  std::string platform;
  std::string vendor;
  std::string version;  // the device's OpenCL version text
  std::string kind;     // "CPU", "GPU", "accelerator", …
  bool isGpu = false;
  std::uint32_t computeUnits = 0;
  std::uint64_t globalMemoryBytes = 0;
  void* platformId = nullptr;  // cl_platform_id and cl_device_id, for running on the device
  void* deviceId = nullptr;
};

// Every device of every platform, in platform order, listed once per process
// (the loader reads its vendor files only once anyway). Empty when there is no
// OpenCL platform at all. Waits for the list when it is being made. Thread-safe;
// the list and its texts live as long as the library. The list comes from a
// helper process where it can (see opencl_listing.h): its devices then have
// no handles.
const std::vector<OpenClDevice>& OpenClDevices();

// Device `index` of that list with its handles, for running on it: listed in
// this process (its platform's driver loaded here) when the list came from
// the helper. None for an index beyond the list, or when this process lists
// another device there.
const OpenClDevice* RunnableOpenClDevice(std::size_t index);

// Starts making that list on a thread of its own, when it is not begun yet:
// loading the platforms takes tens of milliseconds, which the caller spends
// on other work until it needs the list.
void StartListingOpenClDevices();

}  // namespace corvane
