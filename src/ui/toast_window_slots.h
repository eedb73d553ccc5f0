// Names for the toasts' windows from a bounded set. A window, once made,
// lives for the rest of the run, so a new name per toast would keep one more
// window for every message ever shown; slots are reused instead. A toast
// keeps its slot while it lives (a window named by list position would hand
// its size to the next toast when one before it goes), and a slot freed by a
// toast that went is given to the next new one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/toast_queue.h"

namespace tarsel {

class ToastWindowSlots {
 public:
  struct Slot {
    int index = 0;
    // The slot's window showed another toast before: its size and content
    // are that toast's until it has been measured again.
    bool reused = false;
  };

  // The slots of the toasts drawn now, index-aligned with `live`. Slots of
  // toasts that are no longer live are freed first; a new toast takes the
  // lowest free slot, or a new one when none is free.
  std::vector<Slot> Assign(const std::vector<Toast>& live);

  // The slot of the toast `id`, -1 when it has none.
  int SlotOf(std::uint64_t id) const;

  // How many slots there are: the most toasts ever shown at once.
  std::size_t Count() const { return owners_.size(); }

 private:
  std::vector<std::uint64_t> owners_;  // toast id per slot; 0 when free
};

}  // namespace tarsel
