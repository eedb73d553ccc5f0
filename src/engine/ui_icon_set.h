// The icons of the interface: one texture slot per icon resource, empty until
// the window loads them (and for any icon the program does not carry).
#pragma once

#include <array>

#include "pixels/texture_slot.h"

namespace tarsel {

struct UiIconSet {
  // The icon resources, in the order the window loads them.
  static constexpr std::array<int, 23> kResourceIds{118, 115, 116, 117, 119, 141, 142, 143, 144, 145, 148, 149,
                                                    150, 151, 152, 153, 154, 121, 122, 123, 125, 130, 131};

  // The slot of resource `resourceId`; nullptr for an id that is not an icon.
  TextureSlot* SlotFor(int resourceId) {
    for (std::size_t i = 0; i < kResourceIds.size(); ++i)
      if (kResourceIds[i] == resourceId) return &slots[i];
    return nullptr;
  }

  std::array<TextureSlot, kResourceIds.size()> slots;
};

}  // namespace tarsel
