// The pending save of the photo in the editor, and where a save goes by
// default.
#pragma once

#include <atomic>
#include <filesystem>

namespace tarsel {

// Steps of a save: the step machine performs the step named here.
enum SaveStep : int {
  kSaveNone = -1,
  kSaveStart = 0,
  kSaveOutputReady = 1,
  kSaveConverted = 2,
  kSaveReadyToFinish = 3,
  kSaveWritten = 4,
};

struct SaveRequest {
  std::atomic<int> step{kSaveNone};
  // The main window opens the "Save confirmation" dialog and lowers this.
  std::atomic<bool> confirmationWanted{false};
  std::filesystem::path path;          // the file to write
  std::filesystem::path proposedPath;  // the file the confirmation asks about
  // A save is under way: the frame loop performs its steps while raised.
  std::atomic<bool> confirmed{false};
};

// "<stem>_retouched<extension>": the name of a photo's retouched copy; the
// extension keeps its case.
std::filesystem::path RetouchedFileName(const std::filesystem::path& photo);

}  // namespace tarsel
