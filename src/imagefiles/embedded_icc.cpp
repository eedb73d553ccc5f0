#include "imagefiles/embedded_icc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagefiles/byte_order.h"
#include "imagefiles/photo_decoding.h"

namespace tarsel {
namespace {

// Real profiles are a few kilobytes, rarely a few megabytes (large LUTs).
constexpr std::size_t kMaxIccProfileBytes = 64u << 20;
constexpr std::uint32_t kMaxPngChunkBytes = 64u << 20;

std::vector<std::uint8_t> ProfileOfBitmap(FIBITMAP* bitmap) {
  const FIICCPROFILE* embedded = bitmap != nullptr ? FreeImage_GetICCProfile(bitmap) : nullptr;
  if (embedded == nullptr || embedded->data == nullptr || embedded->size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(embedded->data);
  return {bytes, bytes + embedded->size};
}

}  // namespace

bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile) {
  return profile.size() >= 4 && ReadBigEndian32(profile.data()) == profile.size();
}

std::vector<std::uint8_t> DecodeIccpChunk(std::span<const std::uint8_t> chunkData) {
  if (chunkData.empty()) return {};
  const std::size_t nameEnd = std::min<std::size_t>(chunkData.size(), 80);
  const auto* terminator = static_cast<const std::uint8_t*>(std::memchr(chunkData.data(), 0, nameEnd));
  if (terminator == nullptr || terminator == chunkData.data()) return {};
  const std::size_t methodAt = static_cast<std::size_t>(terminator - chunkData.data()) + 1;
  if (methodAt >= chunkData.size() || chunkData[methodAt] != 0) return {};
  const std::span<const std::uint8_t> compressed = chunkData.subspan(methodAt + 1);

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  std::vector<std::uint8_t> profile;
  std::uint8_t block[16384];
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = block;
    stream.avail_out = sizeof block;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    profile.insert(profile.end(), block, block + (sizeof block - stream.avail_out));
    if (profile.size() > kMaxIccProfileBytes) break;
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;  // input ended early
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END || profile.size() > kMaxIccProfileBytes) return {};
  return profile;
}

std::vector<std::uint8_t> ReadPngIccProfile(const platform::ReadOnlyFile& file) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t signature[8];
  if (!file.ReadAt(0, signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return {};
  std::int64_t at = 8;
  std::uint8_t header[8];
  while (file.ReadAt(at, header, 8)) {
    const std::uint32_t length = ReadBigEndian32(header);
    const char* type = reinterpret_cast<const char*>(header + 4);
    // The profile must come before the palette and the image data.
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
      return {};
    if (std::memcmp(type, "iCCP", 4) == 0) {
      if (length > kMaxPngChunkBytes) return {};
      std::vector<std::uint8_t> data(length);
      if (!file.ReadAt(at + 8, data.data(), data.size())) return {};
      return DecodeIccpChunk(data);
    }
    at += 12 + static_cast<std::int64_t>(length);  // length, type, data, CRC
  }
  return {};
}

std::vector<std::uint8_t> ReadEmbeddedIccProfile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format,
                                                 platform::ReadOnlyFile& file) {
  std::vector<std::uint8_t> profile = ProfileOfBitmap(bitmap);
  if (profile.empty() && format == FIF_PNG) {
    profile = ReadPngIccProfile(file);
  } else if (profile.empty() && format == FIF_JPEG) {
    file.Seek(0, SEEK_SET);
    FIBITMAP* header = FreeImage_LoadFromHandle(FIF_JPEG, &ReadOnlyFileIo(), &file, FIF_LOAD_NOPIXELS);
    profile = ProfileOfBitmap(header);
    if (header != nullptr) FreeImage_Unload(header);
  }
  if (!IsAcceptableIccProfile(profile)) profile.clear();
  return profile;
}

}  // namespace tarsel
