// The chunks of a PNG file that hold metadata, its text (tEXt, zTXt, iTXt)
// and EXIF (eXIf) chunks, read without the picture, and the text they hold:
// the fields a photographer fills in (Author, Copyright, Creation Time...)
// besides the XMP and the "Raw profile" chunks that the metadata library
// reads itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace tarsel {

struct PngMetadataChunk {
  std::string type;  // "tEXt", "zTXt", "iTXt" or "eXIf"
  std::string data;  // as the file holds it, its checksum checked
};

struct PngMetadataChunks {
  std::string header;  // the IHDR chunk's data
  std::vector<PngMetadataChunk> chunks;  // in the file's order
};

// Text and EXIF chunks above this size are not read (nor is the rest once
// this much has been): no photo's fields come near it.
inline constexpr std::size_t kMaxPngMetadataBytes = std::size_t{16} << 20;

// The metadata chunks of the PNG file `file`. A chunk whose checksum does not
// match, or one beyond the bounds above, is left out and told in `problems`
// ("; " between), as are the chunks after the first 100,000 of the file or
// the first 4,096 of metadata; none when the file's chunks cannot be walked
// from its header on.
std::optional<PngMetadataChunks> ReadPngMetadataChunks(const platform::ReadOnlyFile& file, std::string& problems);

// A text chunk's field, its text in UTF-8 (tEXt and zTXt hold Latin-1).
struct PngTextField {
  std::string keyword;
  std::string text;
  std::string language;           // iTXt only
  std::string translatedKeyword;  // iTXt only
};

// The field of a text chunk; none, with `problem`, when it does not decode
// (no keyword, compressed data that does not inflate or inflates beyond
// kMaxPngMetadataBytes).
std::optional<PngTextField> DecodePngText(const PngMetadataChunk& chunk, std::string& problem);

// The keyword of a text chunk (empty for other chunks).
std::string_view PngTextKeyword(const PngMetadataChunk& chunk);

// A whole chunk: its length, type, data and checksum.
std::string PngChunkBytes(std::string_view type, std::string_view data);

}  // namespace tarsel
