/*
 * Lowers the process's soft file-size limit for the object's lifetime with SIGXFSZ ignored, so
 * oversized writes fail with EFBIG; the destructor restores both.
 */
#include "test_support/file_size_limit.h"

#include <stdexcept>

namespace tarsel::test {

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previousAction_);
  getrlimit(RLIMIT_FSIZE, &previous_);
  rlimit limited = previous_;
  // Only the soft limit drops; the kept hard limit lets the destructor raise it back.
  limited.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("cannot limit the file size");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace tarsel::test
