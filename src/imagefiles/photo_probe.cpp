#include "imagefiles/photo_probe.h"

#include <FreeImage.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "imagefiles/photo_decoding.h"
#include "platform/read_only_file.h"

namespace tarsel {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> signature) {
  return head.size() >= signature.size() && std::equal(signature.begin(), signature.end(), head.begin());
}

FREE_IMAGE_FORMAT FreeImageFormatOf(PhotoKind kind) {
  switch (kind) {
    case PhotoKind::kJpeg: return FIF_JPEG;
    case PhotoKind::kPng: return FIF_PNG;
    case PhotoKind::kTiff: return FIF_TIFF;
    case PhotoKind::kBmp: return FIF_BMP;
  }
  return FIF_UNKNOWN;
}

}  // namespace

std::optional<PhotoKind> PhotoKindOfContent(std::span<const std::uint8_t> head) {
  if (StartsWith(head, {0xFF, 0xD8, 0xFF})) return PhotoKind::kJpeg;
  if (StartsWith(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PhotoKind::kPng;
  // Classic TIFF and BigTIFF, in either byte order.
  if (StartsWith(head, {'I', 'I', 42, 0}) || StartsWith(head, {'M', 'M', 0, 42}) ||
      StartsWith(head, {'I', 'I', 43, 0}) || StartsWith(head, {'M', 'M', 0, 43}))
    return PhotoKind::kTiff;
  if (StartsWith(head, {'B', 'M'})) return PhotoKind::kBmp;
  return std::nullopt;
}

PhotoProbe ProbePhotoFile(const std::filesystem::path& path) {
  PhotoProbe probe;
  const std::string shownPath = path.string();
  platform::ReadOnlyFile file;
  std::string reason;
  if (!file.Open(path, &reason)) {
    probe.message = "Cannot get read access to file " + shownPath + ": " + reason;
    return probe;
  }
  std::array<std::uint8_t, 16> head{};
  const std::size_t got = file.Read(head.data(), head.size());
  const auto kind = PhotoKindOfContent(std::span(head.data(), got));
  if (!kind) {
    probe.message = shownPath + " is not a JPEG, PNG, TIFF or BMP photo";
    return probe;
  }
  probe.kind = *kind;
  const FREE_IMAGE_FORMAT format = FreeImageFormatOf(*kind);
  switch (CheckPictureSize(file, format, LoadFlagsFor(format))) {
    case HeaderCheck::kUnreadable: probe.message = "Cannot load image " + shownPath; return probe;
    case HeaderCheck::kTooLarge:
      probe.message = shownPath + " is over the 250-megapixel limit";
      return probe;
    case HeaderCheck::kFits: break;
  }
  probe.ok = true;
  return probe;
}

}  // namespace tarsel
