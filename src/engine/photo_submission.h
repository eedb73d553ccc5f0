// The engine's side of the photo submission of the "Not happy?" dialog: the
// GUI thread checks and copies the photo and starts one upload thread, kept
// in the engine's auxiliary threads; the thread reports through one toast
// and clears the engine's submissionRunning flag as its last step.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace tarsel {

class PhotoEngine;

// A toast as the submission shows it.
struct SubmissionToast {
  int durationMs = 0;
  int kind = 0;
  std::string text;
  std::string title;
};

// The toast for a submission's result: "ok" thanks the user (5 s, success);
// anything else is shown as it is (30 s, error), under the product name
// followed by " Error: Can't upload file".
SubmissionToast SubmissionResultToast(const std::string& result, const std::string& productName);

// Starts a thread running `job`; throws std::system_error when it cannot.
using AuxiliaryThreadStarter = std::function<std::thread(std::function<void()> job)>;

// PhotoEngine::StartPhotoSubmission with the thread started by `startThread`
// (tests make the start fail).
bool StartPhotoSubmission(PhotoEngine& engine, const AuxiliaryThreadStarter& startThread);

}  // namespace tarsel
