#include "platform/disk_serial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAttributeBytes = 4096;
constexpr std::size_t kMaxMountInfoBytes = 1 << 20;
// Device-mapper over RAID over partitions is as deep as real stacks go.
constexpr int kMaxStackDepth = 8;

std::optional<std::string> ReadSmallFile(const fs::path& path, std::size_t maxBytes) {
  // Non-blocking: a FIFO planted in a test tree must not hang the start.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const std::error_code error = ReadWholeFile(fd, bytes, maxBytes);
  close(fd);
  if (error) return std::nullopt;
  return bytes;
}

std::string FirstLine(std::string text) {
  text.resize(std::min(text.find('\n'), text.size()));
  return text;
}

std::string DeviceNumberText(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// "MAJ:MIN" of the source of the last "/" mount (later mounts hide earlier
// ones), looked up by its name in sysfs; "" when it is no block device.
std::string RootMountSourceNumber(const SystemDiskSources& sources) {
  const std::optional<std::string> mountInfo = ReadSmallFile(sources.mountInfo, kMaxMountInfoBytes);
  if (!mountInfo) return {};
  std::string source;
  std::istringstream lines(*mountInfo);
  for (std::string line; std::getline(lines, line);) {
    // id parent MAJ:MIN root mount-point options [optional fields] - type source super-options
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 5 || fields[4] != "/") continue;
    const auto separator = std::find(fields.begin() + 5, fields.end(), "-");
    if (fields.end() - separator >= 3) source = *(separator + 2);
  }
  if (!source.starts_with("/dev/")) return {};
  // /dev/mapper/<name> and /dev/disk/by-*/ are links to the kernel's name.
  fs::path device = source;
  std::error_code error;
  if (fs::path real = fs::canonical(device, error); !error) device = real;
  const std::optional<std::string> number =
      ReadSmallFile(sources.sysfs / "class" / "block" / device.filename() / "dev", kMaxAttributeBytes);
  return number ? FirstLine(*number) : std::string();
}

// A partition's folder lies inside its disk's folder.
fs::path WholeDisk(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder / "partition", error) ? folder.parent_path() : folder;
}

// The folder of the disk under `number`, through partitions and down to the
// first member of a device-mapper or RAID device.
std::optional<fs::path> DiskFolder(const fs::path& sysfs, const std::string& number) {
  std::error_code error;
  fs::path folder = fs::canonical(sysfs / "dev" / "block" / number, error);
  if (error) return std::nullopt;
  for (int depth = 0; depth < kMaxStackDepth; ++depth) {
    folder = WholeDisk(folder);
    std::vector<std::string> members;
    for (fs::directory_iterator entry(folder / "slaves", error), end; !error && entry != end; entry.increment(error))
      members.push_back(entry->path().filename().string());
    if (members.empty()) return folder;
    std::sort(members.begin(), members.end());
    folder = fs::canonical(folder / "slaves" / members.front(), error);
    if (error) return std::nullopt;
  }
  return std::nullopt;
}

// The serial text of one attribute: up to a NUL byte or a line end, or
// nothing when that holds only blanks.
std::optional<std::string> SerialText(std::string text) {
  text.resize(std::min({text.find('\0'), text.find('\n'), text.size()}));
  if (text.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return text;
}

std::optional<std::string> UnitSerialPage(const fs::path& disk) {
  std::optional<std::string> page = ReadSmallFile(disk / "device" / "vpd_pg80", kMaxAttributeBytes);
  if (!page || page->size() <= 4) return std::nullopt;
  // Four header bytes: device type, page code, page length (big-endian).
  const std::size_t length =
      (static_cast<std::size_t>(static_cast<unsigned char>((*page)[2])) << 8) | static_cast<unsigned char>((*page)[3]);
  return SerialText(page->substr(4, length));
}

std::optional<std::string> SerialAttribute(const fs::path& path) {
  std::optional<std::string> text = ReadSmallFile(path, kMaxAttributeBytes);
  return text ? SerialText(*text) : std::nullopt;
}

}  // namespace

std::string ReadSystemDriveSerial(const SystemDiskSources& sources) {
  try {
    dev_t root = 0;
    if (sources.rootDevice) {
      root = *sources.rootDevice;
    } else {
      struct stat status {};
      if (stat("/", &status) != 0) return {};
      root = status.st_dev;
    }
    const std::string number = major(root) != 0 ? DeviceNumberText(root) : RootMountSourceNumber(sources);
    if (number.empty()) return {};
    const std::optional<fs::path> disk = DiskFolder(sources.sysfs, number);
    if (!disk) return {};
    if (auto serial = UnitSerialPage(*disk)) return *serial;
    if (auto serial = SerialAttribute(*disk / "device" / "serial")) return *serial;
    if (auto serial = SerialAttribute(*disk / "serial")) return *serial;
    return {};
  } catch (...) {
    // Only allocation can throw here; the id then rests on the processor.
    return {};
  }
}

}  // namespace tarsel::platform
