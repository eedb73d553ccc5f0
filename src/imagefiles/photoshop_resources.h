// Photoshop's image resource blocks ("8BIM", id, name, data), which a JPEG
// holds in its APP13 segments and a TIFF in its tag 34377: besides the IPTC
// they carry the copyright flag, the URL, print settings, guides and paths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarsel {

struct PhotoshopResource {
  std::string signature;  // "8BIM" mostly; older writers used others
  std::uint16_t id = 0;
  std::string name;  // a Pascal string, mostly empty
  std::string data;
};

inline constexpr std::uint16_t kPhotoshopCopyrightFlag = 0x040A;
inline constexpr std::uint16_t kPhotoshopUrl = 0x040B;

// The resources of `bytes`, in order. What follows a block that does not
// parse (a size beyond the end, an unknown signature) is left out and told
// in `problem`; empty when all of it parsed.
std::vector<PhotoshopResource> ParsePhotoshopResources(std::span<const std::uint8_t> bytes, std::string& problem);

// The resources as a block of bytes again (names and data padded to even
// sizes, as Photoshop writes them).
std::string JoinPhotoshopResources(const std::vector<PhotoshopResource>& resources);

// Whether a resource of `id` describes the photo's own file rather than the
// photo: its thumbnails, colour profile, JPEG quality, and the IPTC, EXIF
// and XMP with the IPTC's digest, which are written from their own data. A
// copy leaves those out.
bool DescribesPhotoshopSourceFile(std::uint16_t id);

// The copyright flag's value; none when the resources hold no such flag.
std::optional<bool> PhotoshopCopyrightFlag(const std::vector<PhotoshopResource>& resources);
// The URL; empty when there is none.
std::string PhotoshopUrl(const std::vector<PhotoshopResource>& resources);

}  // namespace tarsel
