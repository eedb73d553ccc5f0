#include "platform/termination_signals.h"

#include <signal.h>

namespace tarsel::platform {
namespace {

volatile sig_atomic_t terminationRequested = 0;
struct sigaction previousTerm;
struct sigaction previousInt;

extern "C" void OnTerminationSignal(int) { terminationRequested = 1; }

}  // namespace

TerminationRequestScope::TerminationRequestScope() {
  terminationRequested = 0;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm);
  sigaction(SIGINT, &action, &previousInt);
}

TerminationRequestScope::~TerminationRequestScope() {
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
}

bool TerminationRequestScope::Requested() { return terminationRequested != 0; }

}  // namespace tarsel::platform
