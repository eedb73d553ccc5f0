// The memory of a tiled prediction's photo-sized result: hundreds of
// megabytes that a caller receives fresh from the system, page by page. The
// block is aligned to 2 MiB and asks for transparent huge pages (one fault
// for 512 small pages) only when the kernel has them free: where it would
// have to compact memory first, each fault would stall for longer than the
// small pages take.
#pragma once

#include <cstddef>
#include <memory>

namespace corvane {

// Blocks start on a multiple of this and span a whole number of them: the
// size of a huge page.
constexpr std::size_t kResultBlockAlignment = std::size_t{2} << 20;

struct FreeResultFloats {
  void operator()(float* floats) const;
};
using ResultFloats = std::unique_ptr<float[], FreeResultFloats>;

// `count` floats with undefined contents; none when there is no memory.
ResultFloats AllocateResultFloats(std::size_t count);

}  // namespace corvane
