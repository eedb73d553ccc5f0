// What the user's hand did to the mask of the photo in the editor (brush and
// eraser strokes, fills, inversions) and whether a saved file keeps it. A
// photo just opened has none of it; a save keeps the mask as it was when the
// save took the result. Only work no file keeps would be lost when the photo
// is let go, and only then is the user asked first.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarsel {

class MaskWork {
 public:
  // A stroke, fill or inversion changed the mask (GUI thread).
  void NoteEdit() { edits_.fetch_add(1); }
  // The mask's state now, for KeptUpTo once a save of it is written.
  std::uint64_t Mark() const { return edits_.load(); }
  // A file holds the mask as it was at `mark`; later edits are not kept.
  void KeptUpTo(std::uint64_t mark) { kept_ = mark; }
  // The mask is new (a photo opened) or gone (the photo let go): there is no
  // work of the hand to lose.
  void Forget() { kept_ = edits_.load(); }
  // Work of the hand that no file keeps.
  bool Unsaved() const { return edits_.load() != kept_.load(); }

 private:
  std::atomic<std::uint64_t> edits_{0};
  std::atomic<std::uint64_t> kept_{0};
};

}  // namespace tarsel
