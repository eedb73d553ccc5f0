#include "imagefiles/embedded_icc.h"

#include "imagefiles/byte_order.h"

namespace tarsel {

bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile) {
  return profile.size() >= 4 && ReadBigEndian32(profile.data()) == profile.size();
}

std::vector<std::uint8_t> ReadEmbeddedIccProfile(FIBITMAP* bitmap, const PhotoMetadata& metadata) {
  std::vector<std::uint8_t> profile;
  const FIICCPROFILE* embedded = bitmap != nullptr ? FreeImage_GetICCProfile(bitmap) : nullptr;
  if (embedded != nullptr && embedded->data != nullptr && embedded->size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(embedded->data);
    profile.assign(bytes, bytes + embedded->size);
  } else {
    profile = metadata.IccProfile();
  }
  if (!IsAcceptableIccProfile(profile)) profile.clear();
  return profile;
}

}  // namespace tarsel
