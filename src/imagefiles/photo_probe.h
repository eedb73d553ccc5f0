// What the program can tell of a photo file before decoding a single pixel:
// whether it is one of the four kinds it opens, by content, and whether its
// picture is within what the program can take. Callers that must not lose what they hold (an open photo, a run
// that has written nothing yet) ask here first and only then load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tarsel {

enum class PhotoKind { kJpeg, kPng, kTiff, kBmp };

// The kind that the file's first bytes announce; none for any other content,
// whatever the file's name says.
std::optional<PhotoKind> PhotoKindOfContent(std::span<const std::uint8_t> head);

struct PhotoProbe {
  bool ok = false;
  std::string message;  // when not ok: names the file and the reason
  PhotoKind kind = PhotoKind::kJpeg;
};

// Checks without decoding pixels that `path` names a regular file of one of
// the four kinds whose header reads and whose picture is within the pixel cap.
PhotoProbe ProbePhotoFile(const std::filesystem::path& path);

}  // namespace tarsel
