// What opening a photo takes in memory at its peak, from its header alone,
// and the refusal of one that the machine cannot give it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_probe.h"
#include "platform/available_memory.h"

namespace tarsel {

// Bytes per pixel that a photo in the editor takes besides its float image:
// the network's output (16), the network's working memory (about 5), the
// mask (1) and the shown picture (4).
inline constexpr int kProcessingBytesPerPixel = 26;

// The peak of opening a photo with `header` for `use`: while decoding, the
// bitmap and the decoder's working memory or the bitmap's turned copy; while
// importing, the bitmap and the float image; while editing, the float image
// and what processing takes. A thumbnail needs only the decoding.
std::int64_t PeakBytesToOpen(const PhotoHeader& header, PhotoUse use);

// The refusal, naming the photo, its size, the need and the limit, of a
// photo whose peak is more than `headroom`; none when it fits.
std::optional<std::string> MemoryRefusal(const std::string& shownPath, const PhotoHeader& header, std::int64_t need,
                                         const platform::MemoryHeadroom& headroom);

// What a photo may take now, counting `freed` as free already: what the
// machine gives, or less while a PixelMemoryLimitForTests stands.
platform::MemoryHeadroom PhotoMemoryHeadroom(const platform::MemoryToBeFreed& freed);

// While it lives, photos are weighed as if the machine gave only `bytes`
// more for pixel blocks than those held when it was made (more as blocks
// are freed, less as they are taken), "the test's memory limit"; for tests
// of what a tight machine refuses, on any machine. One at a time.
class PixelMemoryLimitForTests {
 public:
  explicit PixelMemoryLimitForTests(std::int64_t bytes);
  ~PixelMemoryLimitForTests();
  PixelMemoryLimitForTests(const PixelMemoryLimitForTests&) = delete;
  PixelMemoryLimitForTests& operator=(const PixelMemoryLimitForTests&) = delete;
};

// "1.2 GB", "350 MB": bytes as the messages give them.
std::string ByteSizeText(std::int64_t bytes);

}  // namespace tarsel
