/*
 * Allocates a result block with std::aligned_alloc on 2 MiB boundaries and, for blocks of at least
 * 16 MiB, asks the kernel for transparent huge pages only when its settings or free memory show
 * that the faults will not wait for compaction. A kernel file that cannot be read reads as empty,
 * which turns the advice off.
 */
#include "result_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace corvane {
namespace {

constexpr std::size_t kSmallestOffered = std::size_t{16} << 20;

std::string KernelText(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bracketed choice of a transparent_hugepage setting.
std::string Chosen(const std::string& setting) {
  // "always [madvise] never" gives "madvise"; without both brackets in that order the choice is
  // empty.
  const auto open = setting.find('['), close = setting.find(']');
  return open < close && close != std::string::npos ? setting.substr(open + 1, close - open - 1) : std::string();
}

// Bytes free in blocks of order 9 (2 MiB) and above, outside the DMA zone.
std::uint64_t FreeHugeBytes() {
  std::istringstream lines(KernelText("/proc/buddyinfo"));
  std::uint64_t bytes = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string node, nodeNumber, zoneWord, zone;
    if (!(fields >> node >> nodeNumber >> zoneWord >> zone) || zone == "DMA") continue;
    std::uint64_t count = 0;
    // Count k on a line is the free blocks of 4096 << k bytes, so order 9 is 2 MiB.
    for (int order = 0; order < 20 && fields >> count; ++order)
      if (order >= 9) bytes += count * (std::uint64_t{4096} << order);
  }
  return bytes;
}

bool HugePagesWithoutStalls(std::size_t length) {
  const std::string enabled = Chosen(KernelText("/sys/kernel/mm/transparent_hugepage/enabled"));
  if (enabled != "always" && enabled != "madvise") return false;
  const std::string defrag = Chosen(KernelText("/sys/kernel/mm/transparent_hugepage/defrag"));
  // With defer or never a fault does not wait for compaction; otherwise free huge blocks must
  // cover the whole length.
  return defrag == "defer" || defrag == "never" || FreeHugeBytes() >= length;
}

}  // namespace

void FreeResultFloats::operator()(float* floats) const { std::free(floats); }

ResultFloats AllocateResultFloats(std::size_t count) {
  if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(float) - kResultBlockAlignment) return nullptr;
  // Rounded up to whole 2 MiB, as aligned_alloc needs: 1,000,000 floats are 4,000,000 bytes and
  // take 4,194,304.
  const std::size_t length = (count * sizeof(float) + kResultBlockAlignment - 1) & ~(kResultBlockAlignment - 1);
  auto* floats = static_cast<float*>(std::aligned_alloc(kResultBlockAlignment, length));
  if (floats != nullptr && length >= kSmallestOffered && HugePagesWithoutStalls(length))
    madvise(floats, length, MADV_HUGEPAGE);
  return ResultFloats(floats);
}

}  // namespace corvane
