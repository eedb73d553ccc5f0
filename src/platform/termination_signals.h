// SIGTERM and SIGINT as a polite request to close the window: while a
// `TerminationRequestScope` exists, either signal only raises a flag that the
// frame loop reads, so the run ends the way closing the window ends it
// (settings written, work finished, exit code 0).
#pragma once

namespace tarsel::platform {

class TerminationRequestScope {
 public:
  // Installs the handlers; the previous ones come back with the destructor.
  TerminationRequestScope();
  ~TerminationRequestScope();
  TerminationRequestScope(const TerminationRequestScope&) = delete;
  TerminationRequestScope& operator=(const TerminationRequestScope&) = delete;

  // True once a signal has arrived since the scope began.
  static bool Requested();
};

}  // namespace tarsel::platform
