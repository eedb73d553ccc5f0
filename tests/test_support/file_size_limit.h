// Makes writes fail as on a full disk: while it lives, no file of the test
// process may grow beyond a few bytes (writes fail with EFBIG instead of
// raising SIGXFSZ). Works for root, who ignores permissions.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tarsel::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  struct sigaction previousAction_ {};
};

}  // namespace tarsel::test
