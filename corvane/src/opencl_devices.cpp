#include "opencl_devices.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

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

}  // namespace

const std::vector<OpenClDevice>& OpenClDevices() {
  static const std::vector<OpenClDevice> devices = ListDevices();
  return devices;
}

}  // namespace corvane
