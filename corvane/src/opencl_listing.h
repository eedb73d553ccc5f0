// Listing the OpenCL devices, in this process or in the small helper program
// beside the library (corvane-devices), and the text in which the helper
// passes its list on.
#pragma once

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

// Lists the devices by running the helper at `helper` and reading what it
// writes: the platforms' drivers are then loaded into the helper's process,
// not this one. None when it cannot be started, fails or writes no list.
std::optional<std::vector<OpenClDevice>> ListDevicesInHelper(const std::string& helper);

}  // namespace corvane
