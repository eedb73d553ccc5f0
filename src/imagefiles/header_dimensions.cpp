#include "imagefiles/header_dimensions.h"

#include "imagefiles/byte_order.h"

#include <algorithm>
#include <cstring>

namespace tarsel {
namespace {

using Bytes = std::span<const std::uint8_t>;


// GIF: the logical screen and every image descriptor up to the first image.
std::optional<ImageDimensions> ParseGif(Bytes head) {
  if (head.size() < 13 || std::memcmp(head.data(), "GIF", 3) != 0) return std::nullopt;
  ImageDimensions size{ReadLittleEndian16(&head[6]), ReadLittleEndian16(&head[8])};
  std::size_t at = 13;
  if (head[10] & 0x80) at += 3u << ((head[10] & 7) + 1);  // global colour table
  auto skipSubBlocks = [&]() {
    while (at < head.size() && head[at] != 0) at += head[at] + 1u;
    return at++ < head.size();
  };
  while (at < head.size()) {
    const std::uint8_t introducer = head[at];
    if (introducer == 0x21) {  // extension: label, then data sub-blocks
      at += 2;
      if (!skipSubBlocks()) return std::nullopt;
    } else if (introducer == 0x2C) {  // image descriptor
      if (at + 9 >= head.size()) return std::nullopt;
      const std::int64_t right = std::int64_t{ReadLittleEndian16(&head[at + 1])} + ReadLittleEndian16(&head[at + 5]);
      const std::int64_t bottom = std::int64_t{ReadLittleEndian16(&head[at + 3])} + ReadLittleEndian16(&head[at + 7]);
      return ImageDimensions{std::max(size.width, right), std::max(size.height, bottom)};
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// WBMP: type 0, a fixed header byte, then width and height as multi-byte
// integers (7 bits per byte, high bit set on all but the last byte).
std::optional<ImageDimensions> ParseWbmp(Bytes head) {
  std::size_t at = 0;
  auto readNumber = [&]() -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    for (int bytes = 0; bytes < 5 && at < head.size(); ++bytes) {
      const std::uint8_t b = head[at++];
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return value;
    }
    return std::nullopt;
  };
  const auto type = readNumber();
  if (!type || *type != 0 || at >= head.size()) return std::nullopt;
  ++at;  // fixed header
  const auto width = readNumber();
  const auto height = readNumber();
  if (!width || !height) return std::nullopt;
  return ImageDimensions{*width, *height};
}

// A JPEG 2000 codestream: SOC, then the SIZ marker with the reference grid
// size and the image offset on it.
std::optional<ImageDimensions> ParseCodestream(Bytes head) {
  if (head.size() < 24 || head[0] != 0xFF || head[1] != 0x4F || head[2] != 0xFF || head[3] != 0x51) return std::nullopt;
  const std::int64_t gridWidth = ReadBigEndian32(&head[8]);
  const std::int64_t gridHeight = ReadBigEndian32(&head[12]);
  const std::int64_t offsetX = ReadBigEndian32(&head[16]);
  const std::int64_t offsetY = ReadBigEndian32(&head[20]);
  if (offsetX > gridWidth || offsetY > gridHeight) return std::nullopt;
  return ImageDimensions{gridWidth - offsetX, gridHeight - offsetY};
}

// A JP2 file: top-level boxes up to the contiguous codestream box "jp2c".
std::optional<ImageDimensions> ParseJp2(Bytes head) {
  std::size_t at = 0;
  while (at + 8 <= head.size()) {
    std::uint64_t length = ReadBigEndian32(&head[at]);
    std::size_t headerSize = 8;
    if (length == 1) {
      if (at + 16 > head.size()) return std::nullopt;
      length = (std::uint64_t{ReadBigEndian32(&head[at + 8])} << 32) | ReadBigEndian32(&head[at + 12]);
      headerSize = 16;
    }
    if (std::memcmp(&head[at + 4], "jp2c", 4) == 0) return ParseCodestream(head.subspan(at + headerSize));
    if (length < headerSize || length > head.size() - at) return std::nullopt;  // also length 0: box to the end
    at += static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

}  // namespace

bool HasOwnHeaderParser(FREE_IMAGE_FORMAT format) {
  return format == FIF_GIF || format == FIF_WBMP || format == FIF_J2K || format == FIF_JP2;
}

std::optional<ImageDimensions> ParseHeaderDimensions(FREE_IMAGE_FORMAT format, std::span<const std::uint8_t> head) {
  switch (format) {
    case FIF_GIF: return ParseGif(head);
    case FIF_WBMP: return ParseWbmp(head);
    case FIF_J2K: return ParseCodestream(head);
    case FIF_JP2: return ParseJp2(head);
    default: return std::nullopt;
  }
}

}  // namespace tarsel
