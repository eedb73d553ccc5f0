// The marker segments at the start of a JPEG file, up to its first scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarsel {

// Walks the segments after the start-of-image marker: `segment(marker, at)`
// for each, up to and including the first start of scan (SOS), `at` being the
// offset of the segment's 0xFF. Returns the offset of that SOS marker; 0 when
// the bytes are not a JPEG file or their segments do not lead to a whole scan
// header within `size`.
std::size_t FirstScanOffset(const std::uint8_t* bytes, std::size_t size,
                            const std::function<void(unsigned marker, std::size_t at)>& segment = {});

}  // namespace tarsel
