// The pending save of the photo in the editor: which step comes next, and the
// flags through which the dialogs, the batch thread and the frame loop drive
// it. The frame loop advances a confirmed save by one step every third frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tarsel {

struct SaveRequest {
  // -1 no save; 0 start; 1 output image ready; 2 converted for the file
  // format; 3 ready to finish; 4 written.
  std::atomic<int> step{-1};
  std::atomic<bool> confirmationWanted{false};
  std::wstring path;
  std::wstring proposedPath;
  std::atomic<bool> confirmed{false};  // a save is under way
};

// Whether the frame with counter `frameCounter` (which wraps from 255 to 0)
// performs the next step of `request`.
inline bool SaveStepDue(const SaveRequest& request, std::uint8_t frameCounter) {
  return request.confirmed.load() && frameCounter % 3 == 0;
}

}  // namespace tarsel
