// The serial number of the disk that holds the root file system, read from
// sysfs; part of the machine's device id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tarsel::platform {

// Where the serial is looked up; tests point these at a fake tree.
struct SystemDiskSources {
  std::filesystem::path sysfs = "/sys";
  std::filesystem::path mountInfo = "/proc/self/mountinfo";
  // The device number of the root file system; unset: that of "/".
  std::optional<dev_t> rootDevice;
};

// The serial of the disk that holds "/". The root file system's block device
// (for a file system on an anonymous device, such as btrfs, the source of the
// "/" mount) is followed from a partition up to its whole disk and from a
// device-mapper or RAID device down to its first member; its serial is the
// unit serial number page (device/vpd_pg80, without its header), else
// device/serial (NVMe), else serial (virtio). The text ends before a NUL byte
// or a line end. Empty when any step fails (a container, a disk without a
// serial); never throws.
std::string ReadSystemDriveSerial(const SystemDiskSources& sources = {});

}  // namespace tarsel::platform
