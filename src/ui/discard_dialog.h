// The question asked before the photo's mask, painted by hand and not saved,
// is let go: "Discard the changes to …?" with "Save", "Discard" and "Cancel"
// (engine/discard_question.h carries the answer out).
#pragma once

#include <string>

namespace tarsel {

class PhotoEngine;

// The dialog's popup name.
constexpr const char* kDiscardDialog = "Discard changes";

// The question about the photo `photoName`.
std::string DiscardQuestionText(const std::string& photoName);

// The dialog's body, inside the popup that the main window began; ends it.
// Escape and the cross answer "Cancel".
void DrawDiscardDialog(PhotoEngine& engine);

}  // namespace tarsel
