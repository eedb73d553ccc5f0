#include "opencl_listing.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

extern char** environ;

namespace corvane {
namespace {

constexpr std::string_view kFirstLine = "corvane-devices 1";
constexpr std::size_t kMaxDevices = 256;
constexpr std::size_t kMaxListBytes = 1 << 20;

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

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<OpenClDevice> ParseDeviceLine(std::string_view line) {
  std::string_view fields[8];
  for (int i = 0; i < 8; ++i) {
    const auto tab = line.find('\t');
    if ((tab == std::string_view::npos) != (i == 7)) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
  }
  OpenClDevice device{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                      std::string(fields[3]), std::string(fields[4])};
  if (fields[5] != "0" && fields[5] != "1") return std::nullopt;
  device.isGpu = fields[5] == "1";
  if (!ReadNumber(fields[6], device.computeUnits) || !ReadNumber(fields[7], device.globalMemoryBytes))
    return std::nullopt;
  return device;
}

}  // namespace

std::vector<OpenClDevice> ListDevicesHere() {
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

std::string DeviceListText(const std::vector<OpenClDevice>& devices) {
  std::string text(kFirstLine);
  text += '\n';
  for (const OpenClDevice& device : devices) {
    text += OneLine(device.name) + '\t' + OneLine(device.platform) + '\t' + OneLine(device.vendor) + '\t' +
            OneLine(device.version) + '\t' + OneLine(device.kind) + '\t' + (device.isGpu ? "1" : "0") + '\t' +
            std::to_string(device.computeUnits) + '\t' + std::to_string(device.globalMemoryBytes) + '\n';
  }
  return text;
}

std::optional<std::vector<OpenClDevice>> ParseDeviceListText(std::string_view text) {
  auto nextLine = [&text]() -> std::optional<std::string_view> {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends in a line feed
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
  };
  if (nextLine() != kFirstLine) return std::nullopt;
  std::vector<OpenClDevice> devices;
  while (!text.empty()) {
    const auto line = nextLine();
    if (!line || devices.size() == kMaxDevices) return std::nullopt;
    auto device = ParseDeviceLine(*line);
    if (!device) return std::nullopt;
    devices.push_back(std::move(*device));
  }
  return devices;
}

std::optional<std::vector<OpenClDevice>> ListDevicesInHelper(const std::string& helper) {
  if (helper.empty() || access(helper.c_str(), X_OK) != 0) return std::nullopt;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  // Default signal handling in the helper, whatever this process does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* arguments[] = {const_cast<char*>(helper.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, helper.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (text.size() < kMaxListBytes) text.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.size() >= kMaxListBytes) return std::nullopt;
  return ParseDeviceListText(text);
}

}  // namespace corvane
