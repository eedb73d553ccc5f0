/*
 * Swaps the termination signals' handlers for a scope's lifetime through TerminationHandlers,
 * which restores the saved ones on destruction. One handler only raises a flag for polling; the
 * other removes recorded temporary files and exits at once.
 */
#include "platform/termination_signals.h"

#include <unistd.h>

#include "platform/temporary_files.h"

namespace tarsel::platform {
namespace {

volatile sig_atomic_t terminationRequested = 0;

extern "C" void OnTerminationRequest(int) { terminationRequested = 1; }

extern "C" void OnTerminationEndingRun(int signal) {
  RemovePendingTemporaryFiles();
  // Unlike exit, _exit runs no atexit handlers or destructors from inside the handler; SIGINT (2)
  // gives exit code 130.
  _exit(128 + signal);
}

}  // namespace

void TakeFileSizeLimitAsWriteError() { signal(SIGXFSZ, SIG_IGN); }

TerminationHandlers::TerminationHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first is handled.
  for (const int signal : kTerminationSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) sigaction(kTerminationSignals[i], &action, &previous_[i]);
}

TerminationHandlers::~TerminationHandlers() {
  for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) sigaction(kTerminationSignals[i], &previous_[i], nullptr);
}

// The comma expression clears the flag before the handlers go in, so a signal an earlier scope saw
// is not read as a request in this one.
TerminationRequestScope::TerminationRequestScope() : handlers_((terminationRequested = 0, OnTerminationRequest)) {}

bool TerminationRequestScope::Requested() { return terminationRequested != 0; }

TerminationEndsRunScope::TerminationEndsRunScope() : handlers_(OnTerminationEndingRun) {}

}  // namespace tarsel::platform
