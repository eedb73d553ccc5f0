// What a button asked for in the middle of a frame, done by the frame loop
// after the frame has been shown (see PhotoEngine::ProcessPendingActions).
#pragma once

namespace tarsel {

enum class PendingAction {
  kNone,
  kSave,        // "Save": the photo's copy under its usual name
  kSaveAs,      // the save's file chooser
  kOpenDialog,  // the open file chooser, whose photos replace the photo or join the batch
};

}  // namespace tarsel
