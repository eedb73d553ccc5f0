// Names the mutant that kills the process, trips a sanitizer or hangs: the
// guard is told which file is being opened; a sanitizer's report (or, in a
// build without one, a fatal signal) or a file that takes too long copies it
// into the findings folder and says what it was, before the process ends as
// it would have.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace tarsel::test {

class FindingGuard {
 public:
  FindingGuard(const std::filesystem::path& findings, std::chrono::seconds hangAfter);
  ~FindingGuard();
  FindingGuard(const FindingGuard&) = delete;
  FindingGuard& operator=(const FindingGuard&) = delete;

  // `mutant` is about to be opened; `name` names it in the findings folder,
  // `description` says how it was made.
  void Begin(const std::filesystem::path& mutant, const std::string& name, const std::string& description);
  void End();

 private:
  std::atomic<bool> stop_{false};
  std::thread watchdog_;
};

}  // namespace tarsel::test
