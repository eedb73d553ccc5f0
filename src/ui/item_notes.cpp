/*
 * Holds the observer in ImGui's test-engine slot and passes it the last item's id, label and
 * rectangle.
 */
#include "ui/item_notes.h"

namespace tarsel {

void SetItemObserver(ItemObserver* observer) { GImGui->TestEngine = observer; }

void NoteItem(const char* label) {
  ImGuiContext& g = *GImGui;
  if (g.TestEngine == nullptr) return;
  static_cast<ItemObserver*>(g.TestEngine)->OnItem(g.LastItemData.ID, label, g.LastItemData.Rect);
}

}  // namespace tarsel
