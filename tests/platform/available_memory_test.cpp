#include "platform/available_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tarsel::platform {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

TEST(AvailableMemory, ReadsTheKernelsTexts) {
  const std::string meminfo =
      "MemTotal:       24682188 kB\nMemFree:        12643888 kB\nMemAvailable:   22912128 kB\nBuffers: 1 kB\n";
  EXPECT_EQ(MemAvailableOf(meminfo), std::int64_t{22912128} * 1024);
  EXPECT_EQ(MemAvailableOf("MemTotal: 5 kB\n"), std::nullopt);  // kernels before 3.14
  EXPECT_EQ(MemAvailableOf("MemAvailable: lots\n"), std::nullopt);

  const std::string stat = "cache 10\ninactive_file 4096\ntotal_inactive_file 8192\n";
  EXPECT_EQ(KeyedValueOf(stat, "inactive_file"), 4096);  // not the longer key that ends with it
  EXPECT_EQ(KeyedValueOf(stat, "total_inactive_file"), 8192);
  EXPECT_EQ(KeyedValueOf(stat, "active_file"), std::nullopt);
  EXPECT_EQ(KeyedValueOf("VmSize:\t  123456 kB\n", "VmSize:"), 123456);
}

TEST(AvailableMemory, FindsTheMemoryControlGroupOfEitherVersion) {
  struct Case {
    std::string procSelfCgroup;
    CgroupOfProcess::Version version;
    std::string path;
  };
  using V = CgroupOfProcess::Version;
  const Case cases[] = {
      {"0::/user.slice/session-2.scope\n", V::kV2, "/user.slice/session-2.scope"},
      {"9:name=systemd:/\n4:memory:/process_api/31ec\n1:cpu:/\n0::/\n", V::kV1, "/process_api/31ec"},
      {"5:cpuacct,memory:/box\n", V::kV1, "/box"},  // controllers mounted together
      {"3:memoryless:/x\n0::/a:b\n", V::kV2, "/a:b"},  // a similar name; a colon in the path
      {"1:cpu:/\n", V::kNone, ""},
      {"", V::kNone, ""},
  };
  for (const Case& c : cases) {
    const CgroupOfProcess group = MemoryCgroupOf(c.procSelfCgroup);
    EXPECT_EQ(group.version, c.version) << c.procSelfCgroup;
    EXPECT_EQ(group.path, c.path) << c.procSelfCgroup;
  }
}

TEST(AvailableMemory, ControlGroupHeadroomCountsDroppableFileCacheAsFree) {
  struct Case {
    const char* limit;
    const char* usage;
    std::optional<std::int64_t> inactiveFile;
    std::optional<std::int64_t> headroom;
  };
  const Case cases[] = {
      {"8589934592\n", "2147483648\n", 1073741824, 7 * kGiB},
      {"8589934592\n", "2147483648\n", std::nullopt, 6 * kGiB},
      {"max\n", "2147483648\n", 0, std::nullopt},                    // version 2 without a limit
      {"9223372036854771712\n", "1897009152\n", 0, std::nullopt},   // version 1 without a limit
      {"1073741824\n", "2147483648\n", 0, 0},                        // over its limit already
      {"1073741824\n", "", std::nullopt, kGiB},
  };
  for (const Case& c : cases) EXPECT_EQ(CgroupHeadroomOf(c.limit, c.usage, c.inactiveFile), c.headroom) << c.limit;
}

// What a caller frees before it loads counts: only the pages of it that are
// in memory against memory, all of it against the address space.
TEST(AvailableMemory, CountsWhatTheCallerFreesFirst) {
  const long page = sysconf(_SC_PAGESIZE);
  constexpr int kPages = 16;
  void* mapped = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<char*>(mapped);
  for (const int touched : {0, 3, 4, 9, 15}) bytes[touched * page] = 1;
  EXPECT_EQ(ResidentBytesOf(bytes, kPages * page), 5 * page);
  // A block that begins and ends inside pages shares them with its
  // neighbours: those go with the neighbours, not with it.
  EXPECT_EQ(ResidentBytesOf(bytes + 1, kPages * page - 2), 3 * page);
  EXPECT_EQ(ResidentBytesOf(bytes + 1, page), 0);
  EXPECT_EQ(ResidentBytesOf(nullptr, kPages * page), 0);
  MemoryToBeFreed freed;
  freed.Add(bytes, 10 * page);
  freed.Add(nullptr, page);
  EXPECT_EQ(freed.residentBytes, 4 * page);
  EXPECT_EQ(freed.mappedBytes, 10 * page);
  munmap(mapped, kPages * page);

  // A terabyte about to be freed leaves far more than there is now (or no
  // limit, when none is known).
  const MemoryHeadroom now = AvailableMemory();
  const MemoryHeadroom later = AvailableMemory({1024 * kGiB, 1024 * kGiB});
  EXPECT_EQ(later.limitedBy == "no limit known", now.limitedBy == "no limit known");
  if (now.limitedBy != "no limit known") {
    EXPECT_GT(later.bytes, now.bytes + 512 * kGiB);
  }
}

}  // namespace
}  // namespace tarsel::platform
