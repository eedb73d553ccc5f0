/*
 * Estimates from a photo's header alone the peak memory that opening it takes, and words a refusal
 * when that need exceeds the headroom. PhotoMemoryHeadroom starts from the platform's figure and,
 * while a test limit stands, lowers it to what that limit leaves. PeakBytesToOpen gives the need,
 * and MemoryRefusal compares the two, wording both sizes through ByteSizeText.
 */
#include "imagefiles/photo_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "pixels/pixel_memory.h"

namespace tarsel {
namespace {

// The pixel blocks in use that a test's limit leaves room for; none without one.
std::atomic<std::int64_t> testLimitInUse{-1};

}  // namespace

PixelMemoryLimitForTests::PixelMemoryLimitForTests(std::int64_t bytes) {
  // The limit is stored as an absolute count of pixel-block bytes, so blocks the test later takes
  // or frees shrink or grow the room left.
  testLimitInUse = PixelBlockBytesInUse() + bytes;
}

PixelMemoryLimitForTests::~PixelMemoryLimitForTests() { testLimitInUse = -1; }

platform::MemoryHeadroom PhotoMemoryHeadroom(const platform::MemoryToBeFreed& freed) {
  platform::MemoryHeadroom headroom = platform::AvailableMemory(freed);
  const std::int64_t limit = testLimitInUse;
  if (limit < 0) return headroom;
  // Room is the limit minus the blocks held now, plus mapped bytes about to be freed. A limit of
  // 500 MB with 450 MB held and 20 MB to be freed gives 70 MB; it is clamped to zero when the held
  // blocks pass the limit.
  const std::int64_t room = std::max<std::int64_t>(0, limit - PixelBlockBytesInUse() + freed.mappedBytes);
  if (room < headroom.bytes) headroom = {room, "the test's memory limit"};
  return headroom;
}

std::int64_t PeakBytesToOpen(const PhotoHeader& header, PhotoUse use) {
  const std::int64_t pixels = header.width * header.height;
  const std::int64_t bitmap = header.bitmapBytesPerPixel;
  // Decoding holds the bitmap plus the larger of the decoder's working bytes and a second bitmap;
  // 4 bitmap and 6 decoder bytes per pixel give 10.
  const std::int64_t decoding = bitmap + std::max<std::int64_t>(bitmap, header.decoderBytesPerPixel);
  if (use == PhotoUse::kThumbnail) return pixels * decoding;
  const std::int64_t floats = (header.hasAlpha ? 4 : 3) * std::int64_t{sizeof(float)};
  // An RGB photo's float image is 12 bytes per pixel, so with a 4-byte bitmap importing needs 16
  // and editing 38, which outweighs a decoding of 10.
  return pixels * std::max({decoding, bitmap + floats, floats + kProcessingBytesPerPixel});
}

std::string ByteSizeText(std::int64_t bytes) {
  char text[32];
  if (bytes >= 1'000'000'000) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  } else {
    // Below a gigabyte the size rounds up to whole megabytes, so 1 byte reads "1 MB".
    std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>((bytes + 999'999) / 1'000'000));
  }
  return text;
}

std::optional<std::string> MemoryRefusal(const std::string& shownPath, const PhotoHeader& header, std::int64_t need,
                                         const platform::MemoryHeadroom& headroom) {
  if (need <= headroom.bytes) return std::nullopt;
  return shownPath + " (" + std::to_string(header.width) + " × " + std::to_string(header.height) +
         " pixels) needs about " + ByteSizeText(need) + " of memory to open; only " + ByteSizeText(headroom.bytes) +
         " can be had (" + headroom.limitedBy + ")";
}

}  // namespace tarsel
