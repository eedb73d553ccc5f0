/*
 * Walks the resource table until an entry with a null begin, and returns the bytes of the first
 * entry whose id matches.
 */
#include "platform/embedded_resources.h"

namespace tarsel::platform {

std::span<const std::uint8_t> FindEmbeddedResource(int id) {
  for (const auto* entry = detail::kEmbeddedResources; entry->begin != nullptr; ++entry) {
    if (entry->id == id) {
      return {entry->begin, static_cast<std::size_t>(entry->end - entry->begin)};
    }
  }
  return {};
}

}  // namespace tarsel::platform
