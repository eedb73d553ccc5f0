#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/replacement_file.h"
#include "platform/temporary_files.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

// Every signal whose default action ends the process and that comes from
// outside it: a user, a script, a limit of the system's.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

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
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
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

// The signal lands on the main thread while another thread replaces a file
// over and over, as a folder run's writer does: whatever point of the
// writer's work it meets, a temporary file that exists when the process ends
// must have been found. Spread over many runs, the signal meets the moment
// between a file's name being recorded and the file being made.
TEST(TerminationEndsRun, AFileBeingMadeOnAnotherThreadIsRemovedToo) {
  test::ScratchFolder folder("signal-writer");
  const fs::path target = folder / "photo.jpg";
  for (int run = 0; run < 40; ++run) {
    const int status = StatusOfChild([&] {
      const TerminationEndsRunScope scope;
      std::atomic<bool> writing{false};
      std::thread writer([&] {
        for (;;) {
          ReplaceFileContents(target, "");
          writing = true;
        }
      });
      while (!writing) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(run * 25));
      raise(SIGTERM);
      _exit(1);  // not reached
    });
    ASSERT_TRUE(WIFEXITED(status)) << "run " << run;
    ASSERT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << "run " << run;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      ASSERT_FALSE(IsReplacementTemporaryName(entry.path().filename().native())) << "run " << run << ": " << entry;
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
  for (const int signal : kEndingSignals) {
    const TerminationRequestScope scope;
    EXPECT_FALSE(TerminationRequestScope::Requested());
    raise(signal);
    EXPECT_TRUE(TerminationRequestScope::Requested()) << signal;
  }
}

}  // namespace
}  // namespace tarsel::platform
