#include "opencl_listing.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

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

namespace {

using Clock = std::chrono::steady_clock;

// How long a helper that was told to end, or was killed, may take to go.
constexpr std::chrono::milliseconds kEndingGrace{1000};

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Reads `fd` to its end into `text` (beyond kMaxListBytes only counted);
// false when the deadline comes first.
bool ReadUntilEnd(int fd, std::string& text, Clock::time_point deadline) {
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return false;
    const ssize_t got = polled < 0 ? -1 : read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    if (text.size() <= kMaxListBytes) text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Waits until the process of `processFd` (a pidfd) has ended, without
// reaping it; false when the deadline comes first.
bool WaitUntilEnded(int processFd, Clock::time_point deadline) {
  for (;;) {
    pollfd ready{processFd, POLLIN, 0};
    const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
    if (polled < 0 && errno == EINTR) continue;
    return polled > 0;
  }
}

// Starts the helper in a process group of its own with `input` as its
// standard input and `output` as its standard output; its process id, or 0.
pid_t StartHelper(const std::string& helper, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  // Default signal handling in the helper, whatever this process does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string endWithInput(kEndWithInputArgument);
  char* arguments[] = {const_cast<char*>(helper.c_str()), endWithInput.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, helper.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? child : 0;
}

}  // namespace

HelperListing ListDevicesInHelper(const std::string& helper, std::chrono::milliseconds timeLimit) {
  const Clock::time_point deadline = Clock::now() + timeLimit;
  if (helper.empty() || access(helper.c_str(), X_OK) != 0) return {};
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {};
  // The helper's input: this end stays open for as long as the helper may run.
  int lifeline[2];
  if (pipe2(lifeline, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    return {};
  }
  const pid_t child = StartHelper(helper, lifeline[0], output[1]);
  close(output[1]);
  close(lifeline[0]);
  if (child == 0) {
    close(output[0]);
    close(lifeline[1]);
    return {};
  }
  // A handle that tells when the helper has ended, without reaping it.
  const int processFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

  std::string text;
  const bool listEnded = ReadUntilEnd(output[0], text, deadline);
  close(output[0]);
  // Without a process handle (an old kernel) the end of the list has to do.
  const bool endedInTime = listEnded && (processFd < 0 || WaitUntilEnded(processFd, deadline));
  if (!endedInTime) {
    // Its input ends: it removes its drivers' files and ends its group.
    close(lifeline[1]);
    lifeline[1] = -1;
    if (processFd >= 0) WaitUntilEnded(processFd, Clock::now() + kEndingGrace);
  }
  // Whatever is left of its group (a process of a driver's) goes too. The
  // helper is not reaped yet, so the group's number is still its own.
  if (processFd >= 0 || !endedInTime) kill(-child, SIGKILL);
  if (lifeline[1] >= 0) close(lifeline[1]);
  if (processFd >= 0) WaitUntilEnded(processFd, Clock::now() + kEndingGrace);
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(child, &status, processFd >= 0 ? WNOHANG : 0);
  } while (reaped < 0 && errno == EINTR);
  if (processFd >= 0) close(processFd);

  // A list that came whole is taken, even from a helper that then hung in
  // its end.
  const bool exitedWell = reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (listEnded && text.size() < kMaxListBytes && (exitedWell || !endedInTime)) {
    if (auto devices = ParseDeviceListText(text)) return {HelperListing::kListed, std::move(*devices)};
  }
  // A helper that had to be ended, or that died of a signal of its own, met
  // a driver that hangs or crashes.
  if (!endedInTime || (reaped == child && WIFSIGNALED(status))) return {HelperListing::kDriverHung, {}};
  return {};
}

}  // namespace corvane
