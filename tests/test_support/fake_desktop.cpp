/*
 * Writes shell scripts named zenity and xdg-open into a scratch folder's bin directory and puts
 * that directory first on PATH for the object's lifetime. The scripts and the test share state
 * only through files of the folder. The scripts record their arguments, process id and starts
 * there, and on each start read their answer, exit code and hold flag from it. Records are written
 * under a .tmp name and then renamed, so a reader sees either no file or a whole one.
 */
#include "test_support/fake_desktop.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace tarsel::test {
namespace fs = std::filesystem;

namespace {

// Adds the shebang line and makes the file executable by owner and group, which lookup through
// PATH needs.
void WriteScript(const fs::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Each argument followed by a zero byte: arguments may hold line ends.
std::vector<std::string> SplitRecord(const std::string& record) {
  std::vector<std::string> args;
  std::size_t start = 0;
  // Text after the last zero byte is dropped: "a\0b\0" gives {"a", "b"}, and an empty record gives
  // no arguments.
  for (std::size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
    args.push_back(record.substr(start, end - start));
  }
  return args;
}

}  // namespace

FakeDesktop::FakeDesktop() {
  const fs::path bin = folder_ / "bin";
  fs::create_directories(bin);
  const std::string dir = folder_.path().string();
  // Records itself, then waits while "hold" exists (20 s at most), prints
  // "answer" and exits with "code".
  WriteScript(bin / "zenity",
              "d='" + dir + "'\n"
              "echo $$ > \"$d/pid.tmp\" && mv \"$d/pid.tmp\" \"$d/pid\"\n"
              "echo x >> \"$d/starts\"\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n"
              "n=0; while [ -e \"$d/hold\" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\n"
              "[ -e \"$d/answer\" ] && cat \"$d/answer\"\n"
              "exit $(cat \"$d/code\" 2>/dev/null || echo 1)\n");
  WriteScript(bin / "xdg-open",
              "d='" + dir + "'\n"
              "for a in xdg-open \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/browser.tmp\" && "
              "mv \"$d/browser.tmp\" \"$d/browser\"\n");
  const char* path = std::getenv("PATH");
  // If PATH is unset, the usual system folders follow bin, so the scripts' own commands such as
  // cat, mv and sleep still resolve.
  environment_.Set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
}

// Releasing the hold lets a held dialog end within one of its 20 ms checks instead of running on
// to its 20 s limit.
FakeDesktop::~FakeDesktop() { HoldDialogOpen(false); }

void FakeDesktop::SetDialogAnswer(const std::string& printed, int exitCode) {
  WriteFile(folder_ / "answer", printed);
  WriteFile(folder_ / "code", std::to_string(exitCode));
}

void FakeDesktop::HoldDialogOpen(bool held) {
  if (held) {
    WriteFile(folder_ / "hold", "");
  } else {
    std::error_code ignored;
    fs::remove(folder_ / "hold", ignored);
  }
}

void FakeDesktop::RemoveDialogProgram() { fs::remove(folder_ / "bin" / "zenity"); }

int FakeDesktop::DialogStarts() const {
  const std::string starts = ReadFile(folder_ / "starts");
  // Each start appends "x" and a line end, two bytes, so three starts leave six bytes and give 3.
  return static_cast<int>(starts.size() / 2);
}

std::optional<std::vector<std::string>> FakeDesktop::LastDialogArguments() const {
  if (!fs::exists(folder_ / "args")) return std::nullopt;
  return SplitRecord(ReadFile(folder_ / "args"));
}

pid_t FakeDesktop::LastDialogPid() const {
  const std::string pid = ReadFile(folder_ / "pid");
  // stol reads the leading digits and stops at the line end that echo wrote.
  return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

std::optional<std::vector<std::string>> FakeDesktop::BrowserArguments(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The record appears only through the rename, so once it exists it is complete; it is looked for
  // every 10 ms.
  while (!fs::exists(folder_ / "browser")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return SplitRecord(ReadFile(folder_ / "browser"));
}

bool ProcessGone(pid_t pid) {
  // An ended child that nobody waited for is still there, as a zombie.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace tarsel::test
