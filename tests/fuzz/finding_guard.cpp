#include "fuzz/finding_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_UNDEFINED__)
#define TARSEL_FUZZ_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace tarsel::test {
namespace {

// What a signal handler may read: plain characters, filled before each file.
char mutantPath[4096];
char findingsFolder[2048];
char findingPath[4096];
char report[8192];
std::atomic<long long> startedMs{0};
std::atomic<bool> reported{false};

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, text, size);
    if (done <= 0) return;
    text += done;
    size -= static_cast<std::size_t>(done);
  }
}

// Async-signal-safe: copies the mutant and prints the report made for it.
void Report(const char* why) {
  if (startedMs.load() == 0 || reported.exchange(true)) return;
  mkdir(findingsFolder, 0755);
  const int in = open(mutantPath, O_RDONLY);
  const int out = open(findingPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buffer[8192];
  for (ssize_t got; in >= 0 && out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0;) WriteAll(out, buffer, got);
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  WriteAll(STDERR_FILENO, report, std::strlen(report));
  WriteAll(STDERR_FILENO, why, std::strlen(why));
}

void ReportDeath() { Report("\n"); }

void OnFatalSignal(int signal) {
  ReportDeath();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Signals the sanitizers do not take over (they report faults themselves).
#ifdef TARSEL_FUZZ_SANITIZED
constexpr int kFatalSignals[] = {SIGABRT};
#else
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif

}  // namespace

#ifdef TARSEL_FUZZ_SANITIZED
// The undefined-behaviour sanitizer has a runtime of its own, which ends the
// process without calling the address sanitizer's death callback; asked to
// abort instead, it raises SIGABRT, which the guard catches.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }
#endif

FindingGuard::FindingGuard(const std::filesystem::path& findings, std::chrono::seconds hangAfter) {
  std::snprintf(findingsFolder, sizeof findingsFolder, "%s", findings.c_str());
#ifdef TARSEL_FUZZ_SANITIZED
  // The sanitizer's own handlers report the fault; it calls this before it ends the process.
  __sanitizer_set_death_callback(ReportDeath);
#endif
  for (int signal : kFatalSignals) ::signal(signal, OnFatalSignal);
  watchdog_ = std::thread([this, hangAfter] {
    const long long limit = std::chrono::duration_cast<std::chrono::milliseconds>(hangAfter).count();
    while (!stop_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const long long started = startedMs.load();
      if (started != 0 && NowMs() - started > limit) {
        Report(": it did not finish in time\n");
        std::abort();
      }
    }
  });
}

FindingGuard::~FindingGuard() {
  stop_ = true;
  watchdog_.join();
#ifdef TARSEL_FUZZ_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#endif
  for (int signal : kFatalSignals) ::signal(signal, SIG_DFL);
}

void FindingGuard::Begin(const std::filesystem::path& mutant, const std::string& name, const std::string& description) {
  std::snprintf(mutantPath, sizeof mutantPath, "%s", mutant.c_str());
  std::snprintf(findingPath, sizeof findingPath, "%s/%.1000s", findingsFolder, name.c_str());
  std::snprintf(report, sizeof report, "FINDING: %.1000s, made by%.2000s, is kept as %s", name.c_str(),
                description.c_str(), findingPath);
  startedMs = NowMs();
}

void FindingGuard::End() { startedMs = 0; }

}  // namespace tarsel::test
