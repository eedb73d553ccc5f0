/*
 * Checks that StandardInputIsTerminal reports true only when descriptor 0 is the subordinate end
 * of a pseudo-terminal, and false for an empty pipe and for /dev/null. WithStandardInput puts each
 * candidate on descriptor 0 with dup2 and puts the saved descriptor back once the check has run.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace tarsel::platform {
namespace {

// Runs `check` with standard input replaced by `fd` (closed afterwards).
void WithStandardInput(int fd, const std::function<void()>& check) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  // After dup2, closing `fd` leaves descriptor 0 as the only reference, so the caller's descriptor
  // is consumed and must not be closed again.
  ASSERT_EQ(dup2(fd, STDIN_FILENO), STDIN_FILENO);
  close(fd);
  check();
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST(Terminal, OnlyATerminalOnStandardInputCounts) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int person = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(person, 0);
  WithStandardInput(person, [] { EXPECT_TRUE(StandardInputIsTerminal()); });
  close(terminal);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The write end is closed at once, so the pipe holds no writer and no data when it is tested.
  close(pipeEnds[1]);
  WithStandardInput(pipeEnds[0], [] { EXPECT_FALSE(StandardInputIsTerminal()); });  // a script's pipeline
  WithStandardInput(open("/dev/null", O_RDONLY), [] { EXPECT_FALSE(StandardInputIsTerminal()); });
}

}  // namespace
}  // namespace tarsel::platform
