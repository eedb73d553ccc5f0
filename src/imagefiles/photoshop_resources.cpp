#include "imagefiles/photoshop_resources.h"

#include <algorithm>
#include <string_view>

#include "platform/byte_order.h"

namespace tarsel {
namespace {

bool IsResourceSignature(std::string_view signature) {
  constexpr std::string_view kSignatures[] = {"8BIM", "MeSa", "PHUT", "AgHg", "DCSR"};
  return std::find(std::begin(kSignatures), std::end(kSignatures), signature) != std::end(kSignatures);
}

const PhotoshopResource* FindResource(const std::vector<PhotoshopResource>& resources, std::uint16_t id) {
  const auto found = std::find_if(resources.begin(), resources.end(),
                                  [id](const PhotoshopResource& resource) { return resource.id == id; });
  return found == resources.end() ? nullptr : &*found;
}

}  // namespace

std::vector<PhotoshopResource> ParsePhotoshopResources(std::span<const std::uint8_t> bytes, std::string& problem) {
  problem.clear();
  std::vector<PhotoshopResource> resources;
  const auto text = [&bytes](std::size_t at, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + at, size);
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Writers pad the whole block with zeros to an even size, or more.
    if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), [](std::uint8_t b) { return b == 0; }))
      break;
    PhotoshopResource resource;
    // Seven bytes are the least a block can start with: signature, id and the name's length byte.
    if (bytes.size() - at < 7 || !IsResourceSignature(text(at, 4))) {
      problem = "its Photoshop resources hold something else after " + std::to_string(resources.size()) +
                (resources.size() == 1 ? " block" : " blocks");
      break;
    }
    resource.signature = text(at, 4);
    resource.id = static_cast<std::uint16_t>((bytes[at + 4] << 8) | bytes[at + 5]);
    const std::size_t nameLength = bytes[at + 6];
    // The length byte plus the name, rounded up to even: an empty name takes 2 bytes, a
    // 3-character name 4.
    const std::size_t nameField = (1 + nameLength + 1) & ~std::size_t{1};
    const std::size_t sizeAt = at + 6 + nameField;
    if (sizeAt + 4 > bytes.size()) {
      problem = "its Photoshop resource block " + std::to_string(resource.id) + " is cut short";
      break;
    }
    resource.name = text(at + 7, nameLength);
    const std::size_t size = ReadBigEndian32(bytes.data() + sizeAt);
    // Compared with what remains instead of adding size to sizeAt, so a huge size cannot wrap the
    // sum.
    if (size > bytes.size() - sizeAt - 4) {
      problem = "its Photoshop resource block " + std::to_string(resource.id) + " is cut short";
      break;
    }
    resource.data = text(sizeAt + 4, size);
    resources.push_back(std::move(resource));
    // Data is padded to even length, so 5 data bytes move the cursor 6 bytes past the size field.
    at = sizeAt + 4 + size + (size & 1);
  }
  return resources;
}

std::string JoinPhotoshopResources(const std::vector<PhotoshopResource>& resources) {
  std::string bytes;
  for (const PhotoshopResource& resource : resources) {
    // Names are cut to 255 bytes to fit the single length byte; an even-length name then gets a
    // pad byte so the field stays even, as the parser expects.
    const std::string name = resource.name.substr(0, 255);
    bytes += resource.signature;
    AppendBigEndian(bytes, resource.id, 2);
    bytes += static_cast<char>(name.size());
    bytes += name;
    if (name.size() % 2 == 0) bytes += '\0';
    AppendBigEndian(bytes, static_cast<std::uint32_t>(resource.data.size()), 4);
    bytes += resource.data;
    if (resource.data.size() % 2 != 0) bytes += '\0';
  }
  return bytes;
}

bool DescribesPhotoshopSourceFile(std::uint16_t id) {
  switch (id) {
    case 0x0404:  // IPTC
    case 0x0406:  // JPEG quality
    case 0x0409:  // thumbnail (Photoshop 4)
    case 0x040C:  // thumbnail
    case 0x040F:  // ICC profile
    case 0x0422:  // EXIF, first part
    case 0x0423:  // EXIF, third part
    case 0x0424:  // XMP
    case 0x0425:  // the IPTC's digest
      return true;
    default:
      return false;
  }
}

std::optional<bool> PhotoshopCopyrightFlag(const std::vector<PhotoshopResource>& resources) {
  const PhotoshopResource* flag = FindResource(resources, kPhotoshopCopyrightFlag);
  // Absent or empty data gives no answer; any nonzero first byte counts as set.
  if (flag == nullptr || flag->data.empty()) return std::nullopt;
  return flag->data[0] != 0;
}

std::string PhotoshopUrl(const std::vector<PhotoshopResource>& resources) {
  const PhotoshopResource* url = FindResource(resources, kPhotoshopUrl);
  if (url == nullptr) return {};
  const std::string& text = url->data;
  // The URL ends at its first NUL; data without one is returned whole.
  return text.substr(0, text.find('\0'));
}

}  // namespace tarsel
