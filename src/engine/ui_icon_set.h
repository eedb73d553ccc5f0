// The icons of the interface: one texture slot per icon resource, empty until
// the window loads them (and for any icon the program does not carry).
#pragma once

#include <array>

#include "pixels/texture_slot.h"
#include "resources/resource_ids.h"

namespace tarsel {

struct UiIconSet {
  // The icon resources, in the order the window loads them.
  static constexpr std::array kResourceIds = resources::kInterfaceIcons;

  // The slot of resource `resourceId`; nullptr for an id that is not an icon.
  TextureSlot* SlotFor(int resourceId) {
    for (std::size_t i = 0; i < kResourceIds.size(); ++i)
      if (kResourceIds[i] == resourceId) return &slots[i];
    return nullptr;
  }

  std::array<TextureSlot, kResourceIds.size()> slots;
};

}  // namespace tarsel
