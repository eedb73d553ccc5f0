#include "opencl_devices.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace corvane {

namespace {

// A text property of a device or platform (clGetDeviceInfo, clGetPlatformInfo).
template <typename Object, typename Query>
std::string InfoText(cl_int (*get)(Object, Query, std::size_t, void*, std::size_t*), Object object, Query what) {
  std::size_t size = 0;
  if (get(object, what, 0, nullptr, &size) != CL_SUCCESS || size == 0) return {};
  std::string text(size, '\0');
  if (get(object, what, size, text.data(), nullptr) != CL_SUCCESS) return {};
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  return text;
}

template <typename T>
T DeviceValue(cl_device_id device, cl_device_info what) {
  T value{};
  if (clGetDeviceInfo(device, what, sizeof value, &value, nullptr) != CL_SUCCESS) return T{};
  return value;
}

std::string KindName(cl_device_type type) {
  if (type & CL_DEVICE_TYPE_GPU) return "GPU";
  if (type & CL_DEVICE_TYPE_CPU) return "CPU";
  if (type & CL_DEVICE_TYPE_ACCELERATOR) return "accelerator";
  return "other";
}

std::vector<OpenClDevice> ListDevices() {
  std::vector<OpenClDevice> devices;
  cl_uint platformCount = 0;
  // Without any platform the loader answers CL_PLATFORM_NOT_FOUND_KHR: no devices.
  if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0) return devices;
  std::vector<cl_platform_id> platforms(platformCount);
  if (clGetPlatformIDs(platformCount, platforms.data(), nullptr) != CL_SUCCESS) return devices;
  for (cl_platform_id platform : platforms) {
    cl_uint deviceCount = 0;
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount) != CL_SUCCESS) continue;
    std::vector<cl_device_id> ids(deviceCount);
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, deviceCount, ids.data(), nullptr) != CL_SUCCESS) continue;
    const std::string platformName = InfoText(clGetPlatformInfo, platform, cl_platform_info{CL_PLATFORM_NAME});
    for (cl_device_id id : ids) {
      const auto type = DeviceValue<cl_device_type>(id, CL_DEVICE_TYPE);
      devices.push_back(OpenClDevice{InfoText(clGetDeviceInfo, id, cl_device_info{CL_DEVICE_NAME}), platformName,
                                     InfoText(clGetDeviceInfo, id, cl_device_info{CL_DEVICE_VENDOR}),
                                     InfoText(clGetDeviceInfo, id, cl_device_info{CL_DEVICE_VERSION}),
                                     KindName(type), (type & CL_DEVICE_TYPE_GPU) != 0,
                                     DeviceValue<cl_uint>(id, CL_DEVICE_MAX_COMPUTE_UNITS),
                                     DeviceValue<cl_ulong>(id, CL_DEVICE_GLOBAL_MEM_SIZE), platform, id});
    }
  }
  return devices;
}

// The list and the thread that makes it. The thread is joined by the first
// caller that needs the list; every context's deletion needs it, so none
// runs when the library is unloaded. At the process's end a thread that
// nobody waited for is left to the exit: joining it from the exit handlers
// could wait on the loader that it is inside of.
class Listing {
 public:
  static Listing& Shared() {
    static Listing listing;
    return listing;
  }
  ~Listing() {
    if (thread_.joinable()) thread_.detach();
  }
  const std::vector<OpenClDevice>& Devices() {
    std::call_once(joined_, [this] {
      if (thread_.joinable()) thread_.join();
    });
    return devices_;
  }

 private:
  Listing() {
    try {
      thread_ = std::thread([this] { devices_ = ListDevices(); });
    } catch (const std::system_error&) {
      devices_ = ListDevices();  // no thread to spare: listed now
    }
  }
  std::vector<OpenClDevice> devices_;
  std::thread thread_;
  std::once_flag joined_;
};

}  // namespace

void StartListingOpenClDevices() { Listing::Shared(); }

const std::vector<OpenClDevice>& OpenClDevices() { return Listing::Shared().Devices(); }

}  // namespace corvane
