// An OpenCL driver that never answers (tests/fixtures/hanging_opencl_driver.cpp):
// a process started with its environment loads it as its only driver, and
// hangs in it once it asks for the OpenCL platforms, after the driver has
// started a process of its own and reported both.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "test_support/test_environment.h"

namespace tarsel::test {

class HangingDriver {
 public:
  HangingDriver();
  ~HangingDriver();
  HangingDriver(const HangingDriver&) = delete;
  HangingDriver& operator=(const HangingDriver&) = delete;

  // The variables that make the OpenCL loader of a process load this driver
  // alone (and the driver report to this object).
  std::vector<std::pair<std::string, std::string>> Environment() const;

  // Waits for the report of a process that hangs in the driver: that
  // process's id and its child's. Empty when none came within `timeout`.
  std::vector<pid_t> AwaitReport(std::chrono::seconds timeout);

 private:
  ScratchFolder folder_{"hanging-driver"};
  int report_ = -1;  // the reading end of the report FIFO
};

// Waits until every process of `processes` has ended (a zombie counts as
// ended); false when one is still running after `timeout`.
bool AwaitEnded(const std::vector<pid_t>& processes, std::chrono::seconds timeout);

}  // namespace tarsel::test
