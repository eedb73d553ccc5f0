/*
 * Reads the kernel's transparent-huge-page settings and, when needed, its free block counts, then
 * marks a block with madvise only when HugePagesPay approves. ChosenSetting and FreeHugeBlockBytes
 * parse the texts that ReadKernelText fetches, and OfferForHugePages chains them.
 */
#include "platform/huge_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace tarsel::platform {
namespace {

constexpr int kHugePageOrder = 9;  // 2 MiB in 4 KiB pages
constexpr std::int64_t kPageBytes = 4096;

// A kernel text of at most a few KB; empty when it cannot be read.
std::string ReadKernelText(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  // Reading stops at the end of the file, on a read error, or once at least 64 KiB is held, so a
  // longer text may end mid-line.
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

}  // namespace

std::string_view ChosenSetting(std::string_view text) {
  const auto open = text.find('[');
  // Without a "[" the close position stays npos as well, so a text with no marked word gives an
  // empty view.
  const auto close = open == std::string_view::npos ? open : text.find(']', open);
  if (close == std::string_view::npos) return {};
  return text.substr(open + 1, close - open - 1);
}

std::int64_t FreeHugeBlockBytes(std::string_view buddyinfo) {
  std::int64_t bytes = 0;
  while (!buddyinfo.empty()) {
    const auto end = buddyinfo.find('\n');
    std::string_view line = buddyinfo.substr(0, end);
    buddyinfo.remove_prefix(end == std::string_view::npos ? buddyinfo.size() : end + 1);
    // "Node 0, zone   Normal   6263  16276 ...": counts of free blocks by order.
    const auto zone = line.find("zone");
    if (zone == std::string_view::npos) continue;
    line.remove_prefix(zone + 4);
    const auto nameStart = line.find_first_not_of(' ');
    if (nameStart == std::string_view::npos) continue;
    const auto nameEnd = line.find(' ', nameStart);
    if (line.substr(nameStart, nameEnd - nameStart) == "DMA" || nameEnd == std::string_view::npos) continue;
    line.remove_prefix(nameEnd);
    for (int order = 0; !line.empty(); ++order) {
      const auto start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      std::int64_t count = 0;
      const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), count);
      if (error != std::errc() || count < 0) break;
      line.remove_prefix(static_cast<std::size_t>(next - line.data()));
      // A block of order n holds 2^n pages of 4 KiB, so 3 free blocks of order 9 add 3 * 4096 << 9
      // = 6 MiB; orders from 40 up are skipped so the shift stays in range.
      if (order >= kHugePageOrder && order < 40) bytes += (count * kPageBytes) << order;
    }
  }
  return bytes;
}

bool HugePagesPay(std::string_view enabled, std::string_view defrag, std::int64_t freeHugeBytes, std::size_t length) {
  if (enabled != "always" && enabled != "madvise") return false;
  if (defrag == "defer" || defrag == "never") return true;
  // A negative byte count never pays; otherwise the free huge blocks must cover the whole length,
  // so 6 MiB free pays for a 4 MiB block but not for an 8 MiB one.
  return freeHugeBytes >= 0 && static_cast<std::uint64_t>(freeHugeBytes) >= length;
}

void OfferForHugePages(void* block, std::size_t length) {
  if (block == nullptr || length == 0) return;
  const std::string enabled = ReadKernelText("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string defrag = ReadKernelText("/sys/kernel/mm/transparent_hugepage/defrag");
  const std::string_view defragChosen = ChosenSetting(defrag);
  // The free lists are read only when the answer depends on them.
  const bool freeListsMatter = defragChosen != "defer" && defragChosen != "never";
  // When the free lists are not read, 0 is passed, and HugePagesPay returns before it compares
  // that value because defrag is then defer or never.
  const std::int64_t freeHuge = freeListsMatter ? FreeHugeBlockBytes(ReadKernelText("/proc/buddyinfo")) : 0;
  if (HugePagesPay(ChosenSetting(enabled), defragChosen, freeHuge, length)) madvise(block, length, MADV_HUGEPAGE);
}

}  // namespace tarsel::platform
