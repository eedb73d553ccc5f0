// Data files built into the executable (fonts, icons, models), looked up by
// their numeric id, in place of a resource section.
#pragma once

#include <cstdint>
#include <span>

namespace tarsel::platform {

// The bytes of resource `id`, or an empty span when the program has none by
// that id. The bytes live as long as the program.
std::span<const std::uint8_t> FindEmbeddedResource(int id);

namespace detail {
struct EmbeddedResourceEntry {
  int id;
  const unsigned char* begin;
  const unsigned char* end;
};
extern const EmbeddedResourceEntry kEmbeddedResources[];  // ends with id 0
}  // namespace detail

}  // namespace tarsel::platform
