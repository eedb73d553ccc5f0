// The pending save of the photo in the editor: which step comes next, and the
// flags through which the dialogs, the batch thread and the frame loop drive
// it; and where a save goes by default.
#pragma once

#include <atomic>
#include <cstdint>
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
  // The thread that asked for the save performs its steps itself (the batch
  // thread, which has nothing else to do meanwhile): no frame waits on the
  // encoder, and no step waits for a frame.
  std::atomic<bool> stepsOnRequester{false};
  // A cancel that came while a step was under way on another thread: the
  // step ends the save when it is done, instead of the canceller waiting.
  std::atomic<bool> cancelRequested{false};
};

// Whether the frame with counter `frameCounter` (which wraps from 255 to 0)
// starts the next step of `request`: every third frame while confirmed,
// unless the requester performs the steps.
inline bool SaveStepDue(const SaveRequest& request, std::uint8_t frameCounter) {
  return request.confirmed.load() && !request.stepsOnRequester.load() && frameCounter % 3 == 0;
}

// "<stem>_retouched<extension>": the name of a photo's retouched copy; the
// extension keeps its case.
std::filesystem::path RetouchedFileName(const std::filesystem::path& photo);

}  // namespace tarsel
