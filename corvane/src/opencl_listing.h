// Listing the OpenCL devices, in this process or in the small helper program
// beside the library (corvane-devices), and the text in which the helper
// passes its list on.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opencl_devices.h"

namespace corvane {

// Every device of every platform, in platform order, through the ICD loader
// of this process: each platform's driver is loaded into it, with whatever
// that driver brings (a CPU platform, a whole compiler).
std::vector<OpenClDevice> ListDevicesHere();

// The devices as the helper writes them: a first line "corvane-devices 1",
// then one line per device of tab-separated fields (name, platform, vendor,
// version, kind, 1 for a GPU else 0, compute units, global memory bytes).
// Tabs and line breaks within a text become blanks.
std::string DeviceListText(const std::vector<OpenClDevice>& devices);
// The devices of such a text, without their OpenCL handles; none when the
// text is not one (another first line, a line of other fields, over 256
// devices).
std::optional<std::vector<OpenClDevice>> ParseDeviceListText(std::string_view text);

// The argument that makes the helper end, with every process of its group
// (a driver's own), when its standard input ends: the program that started
// it holds the other end, so a program that ends for whatever reason, or
// gives up on the helper, takes the helper and its children with it.
inline constexpr std::string_view kEndWithInputArgument = "--end-with-input";

// What running the helper gave.
struct HelperListing {
  enum Outcome {
    kListed,      // the devices
    kNotRun,      // the helper cannot be started, or it failed or wrote no list
    kDriverHung,  // no list within the time limit, or the helper was ended by a signal (a driver crashed)
  };
  Outcome outcome = kNotRun;
  std::vector<OpenClDevice> devices;  // kListed only
};

// Lists the devices by running the helper at `helper` and reading what it
// writes: the platforms' drivers are then loaded into the helper's process,
// not this one. The helper runs in a process group of its own, started with
// kEndWithInputArgument; when it has not ended with its list within
// `timeLimit`, it and its group are ended. Whatever the outcome, no process
// of the helper's group is left when this returns (one stuck in the kernel
// is waited for a second at most).
HelperListing ListDevicesInHelper(const std::string& helper, std::chrono::milliseconds timeLimit);

}  // namespace corvane
