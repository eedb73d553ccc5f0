/*
 * Tests helpers that decide whether transparent huge pages are worth asking for. ChosenSetting
 * reads the bracketed word of a kernel setting text, and FreeHugeBlockBytes sums the free blocks
 * of at least 2 MiB in buddyinfo text outside the DMA zone. HugePagesPay weighs both settings,
 * those free bytes and the block size.
 */
#include "platform/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarsel::platform {
namespace {

TEST(HugePages, TheChosenWordOfASetting) {
  EXPECT_EQ(ChosenSetting("always [madvise] never\n"), "madvise");
  EXPECT_EQ(ChosenSetting("[always] madvise never"), "always");
  EXPECT_EQ(ChosenSetting("always defer defer+madvise [madvise] never\n"), "madvise");
  EXPECT_EQ(ChosenSetting("always defer [defer+madvise] madvise never\n"), "defer+madvise");
  // Without brackets, or with one left open, no word is chosen.
  EXPECT_EQ(ChosenSetting("always madvise never"), "");
  EXPECT_EQ(ChosenSetting(""), "");
  EXPECT_EQ(ChosenSetting("[never"), "");
}

TEST(HugePages, FreeWholeBlocksOfTwoMegabytesOutsideDma) {
  // Orders 0 to 10; order 9 is 2 MiB, order 10 is 4 MiB.
  const char* buddyinfo =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
      "Node 0, zone    DMA32   6288   7367   5865   4506   2233   1397    567    445    221    117     56 \n"
      "Node 0, zone   Normal   6263  16276   1504   1401    503    161     32     10      1      2      1 \n";
  const std::int64_t mib = 1 << 20;
  // DMA32 gives 117 × 2 + 56 × 4 = 458 MiB and Normal gives 2 × 2 + 1 × 4 = 8 MiB; the DMA zone's
  // 1 and 3 are left out, for 466 MiB in all.
  EXPECT_EQ(FreeHugeBlockBytes(buddyinfo), (117 * 2 + 56 * 4) * mib + (2 * 2 + 1 * 4) * mib);
  EXPECT_EQ(FreeHugeBlockBytes("Node 0, zone   Normal   5 5 5 5 5 5 5 5 5\n"), 0);  // nothing of order 9
  // Zones other than DMA count, Movable included: three 2 MiB blocks.
  EXPECT_EQ(FreeHugeBlockBytes("Node 1, zone   Movable  0 0 0 0 0 0 0 0 0 3\n"), 6 * mib);
  EXPECT_EQ(FreeHugeBlockBytes("garbage\nNode 0, zone Normal x 1\n"), 0);
  EXPECT_EQ(FreeHugeBlockBytes(""), 0);
}

TEST(HugePages, PayOnlyWhereNoFaultWaitsForCompaction) {
  const std::size_t block = 288u << 20;
  const std::int64_t plenty = std::int64_t{1} << 32, few = std::int64_t{100} << 20;
  struct Case {
    const char* enabled;
    const char* defrag;
    std::int64_t freeHuge;
    bool pays;
  };
  // Only madvise or always pays, and then only when defrag is defer or never, or when the free
  // huge bytes cover the whole 288 MiB block; block - 1 falls short.
  const Case cases[] = {
      {"madvise", "madvise", plenty, true},        {"madvise", "madvise", few, false},
      {"always", "always", plenty, true},           {"always", "always", few, false},
      {"madvise", "defer+madvise", few, false},    {"madvise", "defer", few, true},
      {"madvise", "never", 0, true},               {"never", "never", plenty, false},
      {"madvise", "madvise", block, true},         {"madvise", "madvise", block - 1, false},
      {"", "", plenty, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HugePagesPay(c.enabled, c.defrag, c.freeHuge, block), c.pays) << c.enabled << " " << c.defrag << " " << c.freeHuge;
}

}  // namespace
}  // namespace tarsel::platform
