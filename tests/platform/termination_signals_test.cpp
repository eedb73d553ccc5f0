#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/temporary_files.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

// Runs `body` in a child process; its wait status.
int StatusOfChild(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

TEST(TerminationEndsRun, EachSignalRemovesTheFilesBeingWrittenAndEndsWith128PlusIt) {
  test::ScratchFolder folder("signals");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path pending = folder / ".a.jpg.tmp-0123456789ab", done = folder / ".b.jpg.tmp-0123456789ab";
    test::WriteFile(pending, "half");
    test::WriteFile(done, "renamed meanwhile");
    const int status = StatusOfChild([&] {
      const TerminationEndsRunScope scope;
      PendingTemporaryFile writing, finished;
      writing.Arm(pending);
      finished.Arm(done);
      finished.Disarm();
      raise(signal);
      _exit(1);  // not reached
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_TRUE(fs::exists(done));
  }
}

TEST(TerminationEndsRun, TheHandlersBeforeComeBackWithTheScopesEnd) {
  const int status = StatusOfChild([] {
    { const TerminationEndsRunScope scope; }
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(TerminationRequest, EachSignalOnlyRaisesTheFlag) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const TerminationRequestScope scope;
    EXPECT_FALSE(TerminationRequestScope::Requested());
    raise(signal);
    EXPECT_TRUE(TerminationRequestScope::Requested()) << signal;
  }
}

}  // namespace
}  // namespace tarsel::platform
