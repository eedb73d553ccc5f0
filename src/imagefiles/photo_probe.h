// What the program can tell of a photo file before decoding a single pixel:
// whether it is one of the four kinds it opens, by content; whether its
// header reads; whether its picture is within the pixel limit; and whether
// the machine can give what opening it takes. Callers that must not lose
// what they hold (an open photo, a run that has written nothing yet) ask
// here first and only then load; the loaders ask the same on the file they
// opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/available_memory.h"
#include "platform/read_only_file.h"

namespace tarsel {

enum class PhotoKind { kJpeg, kPng, kTiff, kBmp };

// The kind that the file's first bytes announce; none for any other content,
// whatever the file's name says.
std::optional<PhotoKind> PhotoKindOfContent(std::span<const std::uint8_t> head);

struct PhotoProbe {
  bool ok = false;
  std::string message;  // when not ok: names the file and the reason
  PhotoKind kind = PhotoKind::kJpeg;
  // As the header gives them, once it could be read.
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bytesNeeded = 0;  // what opening the photo takes at its peak
};

// Checks without decoding pixels that `path` names a regular file of one of
// the four kinds whose header reads, whose picture is within the pixel cap
// and for which the machine has the memory to open it in the editor, once
// the caller has freed `freed` (the photo it holds and lets go before it
// loads this one).
PhotoProbe ProbePhotoFile(const std::filesystem::path& path, const platform::MemoryToBeFreed& freed = {});

// What a photo is opened for: the editor (decoded, held as floats and
// processed) or a thumbnail (decoded and scaled down).
enum class PhotoUse { kEditing, kThumbnail };

// Opens `path` for a loader. False when it cannot, with `message` "Cannot
// get read access to file <shownPath>: <reason>" (missing, not allowed, a
// folder, not a regular file).
bool OpenPhotoFile(platform::ReadOnlyFile& file, const std::filesystem::path& path, const std::string& shownPath,
                   std::string& message);

// ProbePhotoFile for a file the caller has open; `shownPath` names it in
// the message.
PhotoProbe ProbeOpenFile(platform::ReadOnlyFile& file, const std::string& shownPath, PhotoUse use,
                         const platform::MemoryToBeFreed& freed = {});

}  // namespace tarsel
