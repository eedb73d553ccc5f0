// Transparent huge pages for a fresh block of photo memory, where they pay.
// A 2 MiB page costs one fault where 512 small pages cost 512, so a photo's
// memory comes in a few hundred faults instead of tens of thousands. But a
// kernel that must first compact memory to make a huge page stalls the fault
// for far longer than the small pages would take (on a machine whose page
// cache fills its memory, several times over), so a block is offered for
// them only when no fault of it will wait for that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarsel::platform {

// Offers `length` bytes at `block` (aligned to 2 MiB) for huge pages when
// HugePagesPay says so now. Any thread.
void OfferForHugePages(void* block, std::size_t length);

// The pieces, for any texts the kernel writes.

// The chosen word of a setting of /sys/kernel/mm/transparent_hugepage
// ("always [madvise] never" gives "madvise"); empty when none is marked.
std::string_view ChosenSetting(std::string_view text);

// The bytes that /proc/buddyinfo shows free in whole blocks of 2 MiB or more
// (4 KiB pages, orders 9 and above), in every zone but DMA.
std::int64_t FreeHugeBlockBytes(std::string_view buddyinfo);

// Whether a fresh block of `length` bytes that asks for huge pages gets them
// without a stalled fault: with `enabled` and `defrag` the chosen words of the
// two settings and `freeHugeBytes` what FreeHugeBlockBytes shows. Huge pages
// must be on for blocks that ask ("always" or "madvise"); then a defrag
// setting that never makes a fault wait ("defer", "never") always pays, and
// one that may ("always", "madvise", "defer+madvise") only while the free
// lists hold the whole block in huge blocks already.
bool HugePagesPay(std::string_view enabled, std::string_view defrag, std::int64_t freeHugeBytes, std::size_t length);

}  // namespace tarsel::platform
