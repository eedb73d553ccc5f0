// How much more memory this process can take before something refuses it:
// the kernel's estimate of memory available without swapping, the control
// group's limit, and the address-space limit, whichever leaves least.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel::platform {

struct MemoryHeadroom {
  std::int64_t bytes = 0;
  std::string limitedBy;  // which of the three it is, in a few words
};

// Memory that the caller frees before it takes what it weighs: the bytes of
// it that are in memory, which the kernel and the control group count as
// used, and its whole size, which the address space counts.
struct MemoryToBeFreed {
  std::int64_t residentBytes = 0;
  std::int64_t mappedBytes = 0;

  // Adds the block [block, block + bytes).
  void Add(const void* block, std::size_t bytes);
};

// Read now from /proc and the control group's files; every source that
// cannot be read counts as no limit. A machine without any readable source
// gives INT64_MAX. What `freed` holds is counted as free already.
MemoryHeadroom AvailableMemory(const MemoryToBeFreed& freed = {});

// The bytes of [block, block + bytes) whose pages are in memory now, only
// pages wholly inside counted.
std::int64_t ResidentBytesOf(const void* block, std::size_t bytes);

// The pieces, for any text that the kernel writes.

// "MemAvailable" of /proc/meminfo in bytes; none when the line is missing.
std::optional<std::int64_t> MemAvailableOf(std::string_view meminfo);
// The value after `key` on its own line of a "key value" text (memory.stat,
// /proc/self/status); the number as written, none when missing.
std::optional<std::int64_t> KeyedValueOf(std::string_view text, std::string_view key);

// The process's memory control group from /proc/self/cgroup: the path of the
// version 1 "memory" hierarchy, else the version 2 one.
struct CgroupOfProcess {
  enum class Version { kNone, kV1, kV2 } version = Version::kNone;
  std::string path;  // starts with "/"
};
CgroupOfProcess MemoryCgroupOf(std::string_view procSelfCgroup);

// What a control group leaves: its limit less what it uses, where file
// pages the kernel can drop at once (inactive file cache) count as free.
// None for a limit of "max" or one so large it stands for none.
std::optional<std::int64_t> CgroupHeadroomOf(std::string_view limit, std::string_view usage,
                                             std::optional<std::int64_t> inactiveFileBytes);

}  // namespace tarsel::platform
