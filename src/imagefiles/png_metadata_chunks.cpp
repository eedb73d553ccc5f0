/*
 * Walks a PNG file chunk by chunk. For each chunk it reads only the length and type, and it
 * fetches the data only of text and EXIF chunks, which are kept once their CRC-32 matches. The
 * walk starts after the 8-byte signature and requires IHDR first. It stops at IEND, at the end of
 * the file, at a failed read or at its caps, and it gathers non-fatal trouble into one problems
 * string. DecodePngText turns a kept text chunk into a keyword and UTF-8 text, inflating with zlib
 * within a size bound, and PngChunkBytes builds a chunk again with a fresh checksum.
 */
#include "imagefiles/png_metadata_chunks.h"

#include <zlib.h>

#include <array>
#include <cstdint>

#include "platform/byte_order.h"

namespace tarsel {
namespace {

constexpr std::size_t kSignatureSize = 8;
// The PNG standard limits chunk lengths to 2^31 − 1; a larger value is not a chunk length, and the
// walk stops there.
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;
// A file of millions of empty chunks would hold the walk up (one read each)
// or fill the memory with their records; photos have some thousands.
constexpr std::size_t kMostChunksWalked = 100000;
constexpr std::size_t kMostMetadataChunks = 4096;

bool IsMetadataChunk(std::string_view type) {
  return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "eXIf";
}

std::uint32_t Checksum(std::string_view type, std::string_view data) {
  // PNG's checksum covers the type and the data but not the length, so those two are fed in that
  // order, starting from 0.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // zlib takes at most 4 GB at once; a chunk holds less.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return static_cast<std::uint32_t>(crc);
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // A Latin-1 byte is the same code point, so bytes from 0x80 up take two UTF-8 bytes: 0xE9
      // becomes 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The zlib stream `zipped` inflated; none when it does not inflate whole
// within `largest` bytes.
std::optional<std::string> Inflated(std::string_view zipped, std::size_t largest) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.data()));
  stream.avail_in = static_cast<uInt>(zipped.size());
  std::string text;
  std::array<char, 16384> buffer;
  int status = Z_OK;
  // The loop ends on any status but Z_OK. Z_STREAM_END is the only success; Z_BUF_ERROR, when the
  // input runs out before the stream ends, gives none.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer.data(), buffer.size() - stream.avail_out);
    // The produced bytes are appended before the check, so at most one 16 KB buffer beyond
    // `largest` is held before the stop.
    if (text.size() > largest) status = Z_MEM_ERROR;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return text;
}

}  // namespace

std::optional<PngMetadataChunks> ReadPngMetadataChunks(const platform::ReadOnlyFile& file, std::string& problems) {
  problems.clear();
  const auto tell = [&problems](const std::string& problem) {
    if (!problems.empty()) problems += "; ";
    problems += problem;
  };
  PngMetadataChunks found;
  std::size_t kept = 0;
  const auto size = static_cast<std::uint64_t>(file.Size());
  std::size_t walked = 0;
  // The test at + 12 ≤ size ensures that the 8-byte head and the 4-byte checksum of an empty chunk
  // fit. A chunk at `at` spans 12 + length bytes.
  for (std::uint64_t at = kSignatureSize; at + 12 <= size; ++walked) {
    // `walked` counts the chunks already visited, so the message names how many were read.
    if (walked == kMostChunksWalked || found.chunks.size() == kMostMetadataChunks) {
      tell("its chunks after the first " + std::to_string(walked) + " are not read for metadata");
      break;
    }
    std::uint8_t head[8];
    if (!file.ReadAt(static_cast<std::int64_t>(at), head, sizeof head)) break;
    const std::uint32_t length = ReadBigEndian32(head);
    const std::string type(reinterpret_cast<const char*>(head) + 4, 4);
    if (length > kLargestChunk) break;
    const std::uint64_t next = at + 12 + length;
    if (at == kSignatureSize) {
      // The standard requires IHDR first with 13 bytes of data. Any other start makes the whole
      // result none, not just a problem.
      if (type != "IHDR" || length != 13) return std::nullopt;
      found.header.resize(length);
      if (!file.ReadAt(static_cast<std::int64_t>(at + 8), found.header.data(), length)) return std::nullopt;
    } else if (type == "IEND") {
      break;
    } else if (IsMetadataChunk(type)) {
      // A metadata chunk that runs past the end is reported, and the loop then ends because `next`
      // fails the loop condition.
      if (next > size) {
        tell("its " + type + " chunk is cut short");
      } else if (length > kMaxPngMetadataBytes - kept) {
        tell("its " + type + " chunk of " + std::to_string(length) + " bytes is not read");
      } else {
        PngMetadataChunk chunk{type, std::string(length, '\0')};
        std::uint8_t stored[4];
        if (!file.ReadAt(static_cast<std::int64_t>(at + 8), chunk.data.data(), length) ||
            !file.ReadAt(static_cast<std::int64_t>(at + 8 + length), stored, sizeof stored))
          break;
        if (ReadBigEndian32(stored) != Checksum(type, chunk.data)) {
          const std::string_view keyword = PngTextKeyword(chunk);
          tell("its " + type + " chunk" + (keyword.empty() ? "" : " \"" + std::string(keyword) + "\"") +
               " is damaged (its checksum does not match)");
        } else {
          kept += length;
          found.chunks.push_back(std::move(chunk));
        }
      }
    }
    // Other chunks are skipped by their length alone, without reading their data or checksum.
    at = next;
  }
  // The header stays empty only when the file is too short for a single chunk after the signature,
  // that is, under 20 bytes.
  if (found.header.empty()) return std::nullopt;
  return found;
}

std::string_view PngTextKeyword(const PngMetadataChunk& chunk) {
  if (chunk.type == "eXIf") return {};
  const std::string_view data(chunk.data);
  // A chunk with no NUL yields all of its data.
  return data.substr(0, data.find('\0'));
}

std::optional<PngTextField> DecodePngText(const PngMetadataChunk& chunk, std::string& problem,
                                          std::size_t largestText) {
  problem.clear();
  const std::string_view data(chunk.data);
  const std::size_t end = data.find('\0');
  // PNG keywords take 1 to 79 bytes followed by a NUL; an `end` of 0 means an empty keyword.
  if (end == 0 || end == std::string_view::npos || end > 79) {
    problem = "its " + chunk.type + " chunk has no keyword";
    return std::nullopt;
  }
  PngTextField field;
  field.keyword = Latin1ToUtf8(data.substr(0, end));
  const auto cannotInflate = [&] {
    problem = "its " + chunk.type + " chunk \"" + field.keyword + "\" does not inflate";
    return std::nullopt;
  };
  std::string_view rest = data.substr(end + 1);
  if (chunk.type == "tEXt") {
    field.text = Latin1ToUtf8(rest);
  } else if (chunk.type == "zTXt") {
    // zTXt holds one compression-method byte, which must be 0 (deflate), and then the zlib stream.
    if (rest.empty() || rest[0] != 0) return cannotInflate();
    const auto text = Inflated(rest.substr(1), largestText);
    if (!text) return cannotInflate();
    field.text = Latin1ToUtf8(*text);
  } else if (chunk.type == "iTXt") {
    // After the keyword, iTXt holds a compression flag, a method byte, the language and a NUL, the
    // translated keyword and a NUL, and then the text.
    if (rest.size() < 2) return cannotInflate();
    const bool compressed = rest[0] != 0;
    rest.remove_prefix(2);
    const std::size_t languageEnd = rest.find('\0');
    const std::size_t translatedEnd = languageEnd == std::string_view::npos ? languageEnd : rest.find('\0', languageEnd + 1);
    if (translatedEnd == std::string_view::npos) return cannotInflate();
    field.language = rest.substr(0, languageEnd);
    field.translatedKeyword = rest.substr(languageEnd + 1, translatedEnd - languageEnd - 1);
    rest.remove_prefix(translatedEnd + 1);
    if (compressed) {
      const auto text = Inflated(rest, largestText);
      if (!text) return cannotInflate();
      // iTXt text is already UTF-8, so it gets no Latin-1 conversion, and neither do the language
      // and the translated keyword.
      field.text = *text;
    } else {
      field.text = rest;
    }
  } else {
    problem = "its " + chunk.type + " chunk holds no text";
    return std::nullopt;
  }
  // This check also bounds tEXt and uncompressed iTXt text, which no inflate limit has covered.
  if (field.text.size() > largestText) {
    problem = "its " + chunk.type + " chunk \"" + field.keyword + "\" holds more text than is read";
    return std::nullopt;
  }
  return field;
}

std::string PngChunkBytes(std::string_view type, std::string_view data) {
  std::string bytes;
  bytes.reserve(12 + data.size());
  // An empty IEND chunk, for example, comes to 12 bytes: a zero length, "IEND" and its CRC.
  AppendBigEndian(bytes, static_cast<std::uint32_t>(data.size()), 4);
  bytes += type;
  bytes += data;
  AppendBigEndian(bytes, Checksum(type, data), 4);
  return bytes;
}

}  // namespace tarsel
