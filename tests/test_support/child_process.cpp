/*
 * Starts a child with posix_spawnp and collects what it writes. Standard output, and standard
 * error when asked for, go into one pipe. Standard error can instead go to an in-memory file that
 * is read after the child ends. Standard input can be a pipe held open or a pseudo-terminal.
 * RunChild builds the environment with ChildEnvironment and the pointer arrays with ExecPointers,
 * then reads the pipe until it closes or the deadline passes. It kills the child on timeout, reaps
 * it, and only then closes the held input ends.
 */
#include "test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// The current process's environment, walked by ChildEnvironment.
extern char** environ;

namespace tarsel::test {
namespace {

// The two ends of a pseudo-terminal: the keyboard side the test holds, the
// terminal the child reads from. -1 each when none can be had.
struct Terminal {
  // The master side, kept by the test and closed only after the child has ended.
  int keyboard = -1;
  // The subordinate side, duplicated onto the child's standard input.
  int person = -1;
};

// Both ends are opened close-on-exec, so the child receives the terminal only through the spawn's
// dup2. On any failure the master is closed and both fields come back as -1.
Terminal OpenTerminal() {
  Terminal terminal;
  terminal.keyboard = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.keyboard < 0) return terminal;
  if (grantpt(terminal.keyboard) != 0 || unlockpt(terminal.keyboard) != 0 ||
      (terminal.person = open(ptsname(terminal.keyboard), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    close(terminal.keyboard);
    return {};
  }
  return terminal;
}

// Reads `fd` to its end into `output`; false when the deadline passed first.
bool ReadUntilClosed(int fd, std::string& output, std::chrono::steady_clock::time_point deadline, bool timed) {
  char buffer[4096];
  for (;;) {
    // When timed, each read waits in poll for at most the time left, so a child that holds the
    // pipe open without writing cannot block past the deadline. Untimed reads simply block.
    if (timed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd, POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(left.count()));
      // An interrupted poll is retried, and the time left is computed again.
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) return false;
    }
    // A result of 0 means every copy of the write end is closed, the child's and any descendant's.
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return true;
    }
  }
}

}  // namespace

// A variable's name is its text before the first '='. A variable is kept unless it is replaced or
// unset, and the added pairs are appended in order. For example, with PATH set and environment
// {{"PATH","/x"}}, the old PATH is dropped and PATH=/x comes last. A name given twice in
// `options.environment` is appended twice.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [&](const auto& added) { return added.first == name; });
    const bool removed = std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
    if (!replaced && !removed) variables.push_back(variable);
  }
  for (const auto& [name, value] : options.environment) variables.push_back(name + "=" + value);
  return variables;
}

// The pointers point into each string's own buffer. The const_cast only fits the exec signature,
// and nothing may write through the pointers.
std::vector<char*> ExecPointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const auto& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildResult result;
  const std::vector<std::string> variables = ChildEnvironment(options);
  const std::vector<char*> argPointers = ExecPointers(argv), envPointers = ExecPointers(variables);

  int outputPipe[2];
  // Close-on-exec on every pipe end means the child keeps only the descriptors its file actions
  // duplicate onto 0, 1 and 2.
  if (pipe2(outputPipe, O_CLOEXEC) != 0) return result;
  int inputPipe[2] = {-1, -1};
  // Each early return leaves exitCode at -1 and output empty.
  if (options.holdInput && pipe2(inputPipe, O_CLOEXEC) != 0) {
    close(outputPipe[0]);
    close(outputPipe[1]);
    return result;
  }
  const Terminal terminal = options.terminalInput ? OpenTerminal() : Terminal{};
  if (options.terminalInput && terminal.person < 0) {
    close(outputPipe[0]);
    close(outputPipe[1]);
    return result;
  }
  // A file in memory, read once the child has ended: two pipes would need
  // reading side by side.
  const int errorsFile = options.errorsApart ? memfd_create("child-errors", MFD_CLOEXEC) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
  // File actions run in order, so with both captureErrors and errorsApart set, the later dup2 to
  // the in-memory file wins.
  if (options.captureErrors) posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
  if (errorsFile >= 0) posix_spawn_file_actions_adddup2(&actions, errorsFile, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outputPipe[0]);
  if (options.holdInput) {
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, inputPipe[1]);
  }
  // Applied after the held pipe, so terminalInput wins when both are set.
  if (options.terminalInput) posix_spawn_file_actions_adddup2(&actions, terminal.person, STDIN_FILENO);
  pid_t pid = 0;
  // posix_spawnp searches PATH and reports failure through its return value, not errno.
  const int spawned = posix_spawnp(&pid, argPointers[0], &actions, nullptr, argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close, or the pipe never reaches end of file and ReadUntilClosed
  // waits until the deadline or for ever.
  close(outputPipe[1]);
  if (options.holdInput) close(inputPipe[0]);  // the write end stays open until the child has ended
  if (options.terminalInput) close(terminal.person);  // the other end stays open until the child has ended
  if (spawned != 0) {
    close(outputPipe[0]);
    if (options.holdInput) close(inputPipe[1]);
    if (options.terminalInput) close(terminal.keyboard);
    if (errorsFile >= 0) close(errorsFile);
    return result;
  }
  // A timeout of zero seconds means the read is not timed.
  const bool timed = options.timeout.count() > 0;
  const bool ended = ReadUntilClosed(outputPipe[0], result.output, std::chrono::steady_clock::now() + options.timeout,
                                     timed);
  // A child killed here still gets reaped below, and `ended` keeps exitCode at -1.
  if (!ended) kill(pid, SIGKILL);
  close(outputPipe[0]);
  int status = 0;
  // Retries only while interrupted, so the child is always reaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Closed only now, so the child never sees end of input or a hang-up while it runs.
  if (options.holdInput) close(inputPipe[1]);
  if (options.terminalInput) close(terminal.keyboard);
  if (errorsFile >= 0) {
    // The child's writes moved the shared offset to the end of the file, so it is rewound before
    // the untimed read to end of file.
    lseek(errorsFile, 0, SEEK_SET);
    ReadUntilClosed(errorsFile, result.errors, {}, false);
    close(errorsFile);
  }
  // A child that ended by a signal, or was killed on timeout, leaves exitCode at -1.
  if (ended && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Only the environment is set; every other option keeps its default.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
  ChildOptions options;
  options.environment = environment;
  return RunChild(argv, options);
}

}  // namespace tarsel::test
