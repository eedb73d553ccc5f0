/*
 * Works out how much more memory the process can take from three kernel sources, keeping whichever
 * leaves least. AvailableMemory reads /proc/meminfo, finds the memory control group in
 * /proc/self/cgroup and walks its folders up to the mount root for limit less usage, and compares
 * the RLIMIT_AS cap with VmSize; a source that yields no number is passed over. The parsing
 * helpers take text, and the file readers here feed them. Memory the caller will free is added
 * back per source: resident bytes for the first two, the whole mapped size for the address space.
 */
#include "platform/available_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/plain_text.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

// Larger limits are what the kernel writes for "no limit" (the page-rounded
// largest signed value in version 1).
constexpr std::int64_t kNoLimitAbove = std::int64_t{1} << 60;

std::optional<std::int64_t> NumberAt(std::string_view text) {
  return LeadingIntegerWithin(std::string(text), std::numeric_limits<std::int64_t>::min(),
                              std::numeric_limits<std::int64_t>::max());
}

// A small kernel text file whole; empty when it cannot be read.
std::string ReadKernelText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The least headroom of the group and every group above it up to the
// hierarchy's root: a parent's limit holds for its children too.
std::optional<std::int64_t> CgroupHeadroom(const CgroupOfProcess& group) {
  const bool v1 = group.version == CgroupOfProcess::Version::kV1;
  const fs::path root = v1 ? "/sys/fs/cgroup/memory" : "/sys/fs/cgroup";
  const char* limitFile = v1 ? "memory.limit_in_bytes" : "memory.max";
  const char* usageFile = v1 ? "memory.usage_in_bytes" : "memory.current";
  const char* inactiveKey = v1 ? "total_inactive_file" : "inactive_file";
  // relative_path drops the leading "/", so the group path is appended to the mount root instead
  // of replacing it: "/user.slice/app" becomes "/sys/fs/cgroup/user.slice/app".
  fs::path folder = root / fs::path(group.path).relative_path();
  std::error_code error;
  // Inside a namespace the process's own group is the root that is mounted.
  if (!fs::is_directory(folder, error)) folder = root;
  std::optional<std::int64_t> least;
  for (;;) {
    // A level with no readable limit file is skipped, but the walk still goes on to its parents.
    const std::string limit = ReadKernelText(folder / limitFile);
    if (!limit.empty()) {
      const auto headroom = CgroupHeadroomOf(limit, ReadKernelText(folder / usageFile),
                                             KeyedValueOf(ReadKernelText(folder / "memory.stat"), inactiveKey));
      if (headroom && (!least || *headroom < *least)) least = headroom;
    }
    // The walk ends after reading the mount root, as in /sys/fs/cgroup/a/b, then /sys/fs/cgroup/a,
    // then /sys/fs/cgroup; the other two tests end it at "/" for a folder outside that root.
    if (folder == root || !folder.has_relative_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
  return least;
}

std::optional<std::int64_t> AddressSpaceHeadroom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const auto used = KeyedValueOf(ReadKernelText("/proc/self/status"), "VmSize:");
  if (!used) return std::nullopt;
  // rlim_t is unsigned, so it is clamped first to keep a cap above INT64_MAX from turning negative
  // in the cast.
  const auto cap = static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::int64_t>::max()));
  // VmSize is in kilobytes: a 4 GiB cap with VmSize 1048576 kB (1 GiB) leaves 3 GiB, and a process
  // already past its cap gets 0.
  return std::max<std::int64_t>(0, cap - *used * 1024);
}

}  // namespace

// The key must be followed by a space or tab, so "inactive_file" does not match a line
// "inactive_file_x 1"; the first matching line wins.
std::optional<std::int64_t> KeyedValueOf(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(key) && line.size() > key.size() && (line[key.size()] == ' ' || line[key.size()] == '\t'))
      return NumberAt(line.substr(key.size()));
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::int64_t> MemAvailableOf(std::string_view meminfo) {
  const auto kilobytes = KeyedValueOf(meminfo, "MemAvailable:");
  // The upper bound, 2^50 kilobytes, keeps the multiplication by 1024 from overflowing; a negative
  // count is refused too.
  if (!kilobytes || *kilobytes < 0 || *kilobytes > kNoLimitAbove / 1024) return std::nullopt;
  return *kilobytes * 1024;
}

// A version 1 line listing memory returns at once, so it wins over a "0::" version 2 line wherever
// that stands; kNone when neither is found.
CgroupOfProcess MemoryCgroupOf(std::string_view procSelfCgroup) {
  CgroupOfProcess found;
  std::size_t at = 0;
  while (at < procSelfCgroup.size()) {
    const std::size_t end = std::min(procSelfCgroup.find('\n', at), procSelfCgroup.size());
    const std::string_view line = procSelfCgroup.substr(at, end - at);
    at = end + 1;
    // "id:controllers:path", the path possibly holding colons itself.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    bool memory = false;
    // The <= bound lets the item after the last comma be checked: "cpu,memory" splits into "cpu"
    // (0 to 3) and "memory" (4 to 10), then c is 11.
    for (std::size_t c = 0; c <= controllers.size();) {
      const std::size_t comma = std::min(controllers.find(',', c), controllers.size());
      memory = memory || controllers.substr(c, comma - c) == "memory";
      c = comma + 1;
    }
    if (memory) return {CgroupOfProcess::Version::kV1, std::string(path)};
    if (line.substr(0, second) == "0:") found = {CgroupOfProcess::Version::kV2, std::string(path)};
  }
  return found;
}

std::optional<std::int64_t> CgroupHeadroomOf(std::string_view limit, std::string_view usage,
                                             std::optional<std::int64_t> inactiveFileBytes) {
  const auto limitBytes = NumberAt(limit);  // "max" is no number: no limit
  if (!limitBytes || *limitBytes >= kNoLimitAbove) return std::nullopt;
  // Inactive file cache is taken from usage, each clamped at zero: a limit of 1024 MiB, usage 800
  // MiB and 300 MiB inactive give 500 MiB used and 524 MiB of headroom.
  const std::int64_t used = std::max<std::int64_t>(0, NumberAt(usage).value_or(0) -
                                                          std::max<std::int64_t>(0, inactiveFileBytes.value_or(0)));
  return std::max<std::int64_t>(0, *limitBytes - used);
}

MemoryHeadroom AvailableMemory(const MemoryToBeFreed& freed) {
  MemoryHeadroom headroom{std::numeric_limits<std::int64_t>::max(), "no limit known"};
  auto consider = [&headroom](std::optional<std::int64_t> bytes, std::int64_t freedBytes, const char* limitedBy) {
    if (!bytes) return;
    const std::int64_t room = *bytes > std::numeric_limits<std::int64_t>::max() - freedBytes
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : *bytes + freedBytes;
    // Strict less-than keeps the earlier source on a tie, so the order of the calls below decides
    // which name is reported.
    if (room < headroom.bytes) headroom = {room, limitedBy};
  };
  consider(MemAvailableOf(ReadKernelText("/proc/meminfo")), freed.residentBytes, "available memory");
  const CgroupOfProcess group = MemoryCgroupOf(ReadKernelText("/proc/self/cgroup"));
  if (group.version != CgroupOfProcess::Version::kNone)
    consider(CgroupHeadroom(group), freed.residentBytes, "the control group's memory limit");
  // VmSize counts every mapped byte, in memory or not, so the whole size of what is freed is added
  // back here.
  consider(AddressSpaceHeadroom(), freed.mappedBytes, "the address-space limit");
  return headroom;
}

std::int64_t ResidentBytesOf(const void* block, std::size_t bytes) {
  static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (block == nullptr || bytes > std::numeric_limits<std::uintptr_t>::max() - start) return 0;
  // Pages shared with the allocations around the block do not go with it.
  const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end = (start + bytes) / pageSize * pageSize;
  if (end <= first) return 0;
  const std::size_t pages = (end - first) / pageSize;
  std::vector<unsigned char> inMemory(pages);
  if (mincore(reinterpret_cast<void*>(first), end - first, inMemory.data()) != 0) return 0;
  std::int64_t resident = 0;
  for (const unsigned char page : inMemory) resident += (page & 1) != 0 ? static_cast<std::int64_t>(pageSize) : 0;
  return resident;
}

void MemoryToBeFreed::Add(const void* block, std::size_t bytes) {
  if (block == nullptr) return;
  residentBytes += ResidentBytesOf(block, bytes);
  mappedBytes += static_cast<std::int64_t>(bytes);
}

}  // namespace tarsel::platform
