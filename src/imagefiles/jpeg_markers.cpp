#include "imagefiles/jpeg_markers.h"

namespace tarsel {
namespace {

constexpr unsigned kStartOfScan = 0xDA;
constexpr unsigned kFill = 0xFF;

}  // namespace

std::size_t FirstScanOffset(const std::uint8_t* bytes, std::size_t size,
                            const std::function<void(unsigned marker, std::size_t at)>& segment) {
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 0;
  for (std::size_t at = 2; at + 4 <= size;) {
    if (bytes[at] != 0xFF) return 0;
    const unsigned marker = bytes[at + 1];
    if (marker == kFill) {  // a fill byte before a marker
      ++at;
      continue;
    }
    // Markers without a length (restarts, TEM) do not belong before a scan.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return 0;
    const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length < 2) return 0;
    if (segment) segment(marker, at);
    if (marker == kStartOfScan) return at + 2 + length <= size ? at : 0;
    at += 2 + length;
  }
  return 0;
}

}  // namespace tarsel
