// What the signals that would end the program do while it runs: SIGTERM,
// SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and SIGXCPU (the
// termination signals). Each scope installs its handlers for them and gives
// the previous ones back when it ends.
#pragma once

#include <signal.h>

#include <array>

namespace tarsel::platform {

inline constexpr std::array<int, 8> kTerminationSignals = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,
                                                           SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// A write beyond the file-size limit (ulimit -f) fails with EFBIG ("File too
// large") like any failed write, instead of SIGXFSZ ending the process in the
// middle of it. For the whole process, from the start on.
void TakeFileSizeLimitAsWriteError();

// The handlers of the termination signals, exchanged for a lifetime.
class TerminationHandlers {
 public:
  explicit TerminationHandlers(void (*handler)(int));
  ~TerminationHandlers();
  TerminationHandlers(const TerminationHandlers&) = delete;
  TerminationHandlers& operator=(const TerminationHandlers&) = delete;

 private:
  std::array<struct sigaction, kTerminationSignals.size()> previous_{};
};

// A polite request to close the window: a signal only raises a flag that
// the frame loop reads, so the run ends the way closing the window ends it
// (settings written, a save under way finished or never begun, exit code 0).
class TerminationRequestScope {
 public:
  TerminationRequestScope();
  TerminationRequestScope(const TerminationRequestScope&) = delete;
  TerminationRequestScope& operator=(const TerminationRequestScope&) = delete;

  // True once a signal has arrived since the scope began.
  static bool Requested();

 private:
  TerminationHandlers handlers_;
};

// A run without a window: a signal removes the temporary files being
// written (temporary_files.h) and ends the process at once with exit code
// 128 + the signal's number, as the shell reports a process the signal ended.
class TerminationEndsRunScope {
 public:
  TerminationEndsRunScope();
  TerminationEndsRunScope(const TerminationEndsRunScope&) = delete;
  TerminationEndsRunScope& operator=(const TerminationEndsRunScope&) = delete;

 private:
  TerminationHandlers handlers_;
};

}  // namespace tarsel::platform
