/*
 * Decides from a file's first bytes and its header whether a photo can be opened, before any pixel
 * is decoded. ProbeOpenFile runs its checks in a fixed order: kind by signature, header read,
 * pixel cap, picture data the header says is missing, then memory. It stops at the first failure
 * with a message naming the file, and sets ok only after every check passes. ProbePhotoFile opens
 * the path through OpenPhotoFile and probes it for editing.
 */
#include "imagefiles/photo_probe.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_memory.h"

namespace tarsel {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> signature) {
  // A head shorter than the signature never matches, so a file with fewer bytes than a signature
  // is not taken for that kind.
  return head.size() >= signature.size() && std::equal(signature.begin(), signature.end(), head.begin());
}

std::string PixelCountText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

}  // namespace

std::optional<PhotoKind> PhotoKindOfContent(std::span<const std::uint8_t> head) {
  if (StartsWith(head, {0xFF, 0xD8, 0xFF})) return PhotoKind::kJpeg;
  if (StartsWith(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PhotoKind::kPng;
  // Classic TIFF and BigTIFF, in either byte order.
  if (StartsWith(head, {'I', 'I', 42, 0}) || StartsWith(head, {'M', 'M', 0, 42}) ||
      StartsWith(head, {'I', 'I', 43, 0}) || StartsWith(head, {'M', 'M', 0, 43}))
    return PhotoKind::kTiff;
  // BMP is recognised by its two-byte mark alone, so any content starting with "BM" counts as one.
  if (StartsWith(head, {'B', 'M'})) return PhotoKind::kBmp;
  return std::nullopt;
}

PhotoProbe ProbeOpenFile(platform::ReadOnlyFile& file, const std::string& shownPath, PhotoUse use,
                         const platform::MemoryToBeFreed& freed) {
  PhotoProbe probe;
  std::array<std::uint8_t, 16> head{};
  // At most 16 bytes are read, fewer for a smaller file, and the kind test sees only what was
  // read; a failed read counts as unknown content.
  const auto got = static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), head.size()));
  const auto kind = file.ReadAt(0, head.data(), got) ? PhotoKindOfContent(std::span(head.data(), got)) : std::nullopt;
  if (!kind) {
    probe.message = shownPath + " is not a JPEG, PNG, TIFF or BMP photo";
    return probe;
  }
  probe.kind = *kind;
  std::string reason;
  const auto header = ReadPhotoHeader(*kind, file, reason);
  if (!header) {
    probe.message = "Cannot load image " + shownPath + ": " + reason;
    return probe;
  }
  probe.width = header->width;
  probe.height = header->height;
  // Dividing the cap by the height instead of multiplying width by height keeps the product from
  // overflowing on huge headers. With a height of 1,000, the width may be at most the cap over
  // 1,000.
  if (header->width > kMaxPhotoPixels / header->height) {
    probe.message = shownPath + ": " + PixelCountText(header->width, header->height) + " is over the " +
                    std::to_string(kMaxPhotoPixels / 1'000'000) + "-megapixel limit";
    return probe;
  }
  // Width and height are already filled in, so a caller still gets the header's size when this
  // check fails.
  if (!header->noPictureData.empty()) {
    probe.message = "Cannot load image " + shownPath + ": " + header->noPictureData;
    return probe;
  }
  // The need is kept in the probe even when the memory check below refuses it.
  probe.bytesNeeded = PeakBytesToOpen(*header, use);
  if (auto refusal = MemoryRefusal(shownPath, *header, probe.bytesNeeded, PhotoMemoryHeadroom(freed))) {
    probe.message = std::move(*refusal);
    return probe;
  }
  probe.ok = true;
  return probe;
}

bool OpenPhotoFile(platform::ReadOnlyFile& file, const std::filesystem::path& path, const std::string& shownPath,
                   std::string& message) {
  std::string reason;
  if (file.Open(path, &reason)) return true;
  message = "Cannot get read access to file " + shownPath + ": " + reason;
  return false;
}

PhotoProbe ProbePhotoFile(const std::filesystem::path& path, const platform::MemoryToBeFreed& freed) {
  const std::string shownPath = path.string();
  platform::ReadOnlyFile file;
  PhotoProbe probe;
  if (!OpenPhotoFile(file, path, shownPath, probe.message)) return probe;
  // The standalone probe weighs the editing use, whose need is never below a thumbnail's.
  return ProbeOpenFile(file, shownPath, PhotoUse::kEditing, freed);
}

}  // namespace tarsel
