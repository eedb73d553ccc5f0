#include "test_support/hanging_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

namespace tarsel::test {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HangingDriver::HangingDriver() {
  const auto fifo = folder_ / "report";
  // Read without waiting for a writer: the driver's open then never waits
  // either, and reading waits for what it writes.
  if (mkfifo(fifo.c_str(), 0600) != 0 || (report_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
    throw std::runtime_error("cannot make the hanging driver's report FIFO");
}

HangingDriver::~HangingDriver() {
  if (report_ >= 0) close(report_);
}

std::vector<std::pair<std::string, std::string>> HangingDriver::Environment() const {
  return {{"OCL_ICD_VENDORS", (BinaryFolder() / "test-fixtures" / "hanging_opencl_driver.so").string()},
          {"TARSEL_TEST_HANGING_DRIVER_REPORT", (folder_ / "report").string()}};
}

std::vector<pid_t> HangingDriver::AwaitReport(std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string text;
  char buffer[256];
  while (text.find('\n') == std::string::npos) {
    pollfd ready{report_, POLLIN, 0};
    const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return {};
    const ssize_t got = read(report_, buffer, sizeof buffer);
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    if (got == 0 && text.empty()) return {};  // a writer came and went without a word
  }
  // Opened anew, so that the next process's report is waited for again
  // (this end would otherwise read the end of the last writer at once).
  close(report_);
  report_ = open((folder_ / "report").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::istringstream fields(text);
  std::vector<pid_t> processes;
  for (pid_t process = 0; fields >> process;) processes.push_back(process);
  return processes;
}

bool AwaitEnded(const std::vector<pid_t>& processes, std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (const pid_t process : processes) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    if (handle < 0) {
      if (errno == ESRCH) continue;  // gone already
      return false;
    }
    pollfd ready{handle, POLLIN, 0};
    int polled = 0;
    do polled = poll(&ready, 1, MillisecondsLeft(deadline));
    while (polled < 0 && errno == EINTR);
    close(handle);
    if (polled <= 0) return false;
  }
  return true;
}

}  // namespace tarsel::test
