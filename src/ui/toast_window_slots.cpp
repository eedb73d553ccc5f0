/*
 * Assign runs once for each draw of the toasts. It first frees the slots whose owners are no
 * longer in `live`, then gives each live toast its old slot, the lowest free one, or a new slot
 * appended at the end. SlotOf reads the same owners_ list.
 */
#include "ui/toast_window_slots.h"

#include <algorithm>

namespace tarsel {

std::vector<ToastWindowSlots::Slot> ToastWindowSlots::Assign(const std::vector<Toast>& live) {
  constexpr std::uint64_t kFree = 0;  // toast ids start at 1
  for (std::uint64_t& owner : owners_) {
    const bool alive = std::any_of(live.begin(), live.end(), [owner](const Toast& t) { return t.id == owner; });
    if (!alive) owner = kFree;
  }
  std::vector<Slot> slots;
  slots.reserve(live.size());
  for (const Toast& toast : live) {
    auto owned = std::find(owners_.begin(), owners_.end(), toast.id);
    if (owned != owners_.end()) {
      slots.push_back({static_cast<int>(owned - owners_.begin()), false});
      continue;
    }
    auto free = std::find(owners_.begin(), owners_.end(), kFree);
    if (free != owners_.end()) {
      *free = toast.id;
      // A freed slot keeps the window of the toast that went, so it is marked reused.
      slots.push_back({static_cast<int>(free - owners_.begin()), true});
    } else {
      // Appending adds a window that was never used: with owners {5, 0} and live {5, 7, 8}, toast
      // 7 takes slot 1 as reused and toast 8 gets a new slot 2.
      owners_.push_back(toast.id);
      slots.push_back({static_cast<int>(owners_.size() - 1), false});
    }
  }
  return slots;
}

int ToastWindowSlots::SlotOf(std::uint64_t id) const {
  const auto owned = std::find(owners_.begin(), owners_.end(), id);
  return owned == owners_.end() ? -1 : static_cast<int>(owned - owners_.begin());
}

}  // namespace tarsel
