// Where the program's own widgets drew their items, for whoever wants to know:
// a test harness finds a button by its label and clicks it as a user would.
// Nobody listens in the program itself; the listener hangs on the ImGui
// context (its slot for a test engine, unused by this build of ImGui).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace tarsel {

class ItemObserver {
 public:
  virtual ~ItemObserver() = default;
  // One item of this frame: its id, its label as given to the widget (with
  // any "##" part) and its rectangle on the screen.
  virtual void OnItem(ImGuiID id, const char* label, const ImRect& rect) = 0;
};

// Makes `observer` (nullptr: none) the listener of the current ImGui context.
void SetItemObserver(ItemObserver* observer);

// Tells the listener, if any, about the last item added. Widgets call it
// right after ImGui accepted their item; screens may call it after a stock
// ImGui widget that a test needs to find.
void NoteItem(const char* label);

}  // namespace tarsel
