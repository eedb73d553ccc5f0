#include "platform/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace tarsel::platform {
namespace {

using namespace std::chrono_literals;

// How long a dialog asked to end may take before it is killed.
constexpr auto kEndGrace = 500ms;

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// The dialog starts with nothing blocked and the usual handling of the
// signals the program may block or ignore for itself (an ignored SIGPIPE or
// SIGINT would otherwise carry over into it).
void ResetSignals(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t usual;
  sigemptyset(&usual);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&usual, signal);
  posix_spawnattr_setsigdefault(&attributes, &usual);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts `args` with its standard output into `output` and no input; the
// child's id, or the spawn error.
int Spawn(std::vector<std::string> args, int output, pid_t& pid) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Nothing else of the program's goes with it: a lock or a socket it held
  // would stay held as long as the dialog is open.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  ResetSignals(attributes);
  // Searched on PATH, started directly: no shell ever sees a path or a title.
  const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

}  // namespace

FileDialog::~FileDialog() { Close(); }

bool FileDialog::Start(const FileDialogRequest& request, std::string& error) {
  error.clear();
  if (IsOpen()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "The file dialog cannot be shown: " + SystemMessage(errno);
    return false;
  }
  pid_t pid = -1;
  const int result = Spawn(FileDialogArguments(request), fds[1], pid);
  close(fds[1]);
  if (result != 0) {
    close(fds[0]);
    error = result == ENOENT ? "The file dialog cannot be shown: the program zenity is not installed"
                             : "The file dialog cannot be shown: " + SystemMessage(result);
    return false;
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  pipe_ = fds[0];
  save_ = request.save;
  answer_.clear();
  return true;
}

bool FileDialog::HasNews() const {
  if (!IsOpen()) return false;
  if (pipe_ < 0) return true;  // its output is complete: only its end is awaited
  pollfd output{pipe_, POLLIN, 0};
  return poll(&output, 1, 0) > 0;  // written, or closed (POLLHUP)
}

std::optional<FileDialog::Answer> FileDialog::Poll() {
  if (!IsOpen()) return std::nullopt;
  while (pipe_ >= 0) {
    char buffer[64 * 1024];
    const ssize_t got = read(pipe_, buffer, sizeof buffer);
    if (got > 0) {
      if (answer_.size() + static_cast<std::size_t>(got) > kFileDialogAnswerLimit) {
        Close();
        return Answer{Outcome::kFailed, {}, "Too many files were chosen at once. Please choose fewer files.", {}};
      }
      answer_.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return std::nullopt;  // still choosing
    } else {
      ClosePipe();  // the answer is complete
    }
  }
  int status = 0;
  const pid_t ended = waitpid(pid_, &status, WNOHANG);
  if (ended == 0) return std::nullopt;  // its output is closed, its process not yet ended
  pid_ = -1;
  if (ended < 0) {
    // Its status was taken elsewhere; the answer it wrote is all there is.
    status = 0;
    if (answer_.empty()) return Answer{Outcome::kCancelled, {}, {}, {}};
  }
  return Finish(status);
}

FileDialog::Answer FileDialog::Finish(int status) {
  Answer answer;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
    answer.outcome = Outcome::kFailed;
    answer.error = WIFEXITED(status) ? "The file dialog ended with the error code " + std::to_string(WEXITSTATUS(status))
                                     : "The file dialog ended unexpectedly";
    return answer;
  }
  // 1 is the dialog's cancel (and also its answer when it cannot be shown).
  if (WEXITSTATUS(status) == 1) return answer;
  std::vector<std::string> paths = SplitDialogAnswer(answer_);
  answer_.clear();
  if (save_) {
    if (paths.empty()) return answer;
    answer.paths.push_back(std::move(paths.front()));
  } else {
    for (std::string& path : paths) {
      std::error_code error;
      (std::filesystem::exists(path, error) ? answer.paths : answer.missing).push_back(std::move(path));
    }
  }
  answer.outcome = Outcome::kChosen;
  return answer;
}

void FileDialog::ClosePipe() {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
}

void FileDialog::Close() {
  ClosePipe();
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kEndGrace;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  if (ended == 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  answer_.clear();
}

}  // namespace tarsel::platform
