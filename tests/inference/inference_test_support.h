// Shared helpers of the inference tests: captured message boxes and the
// fixture libraries built beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_sink.h"

namespace tarsel::test {

// Captures every message box instead of showing it.
class CapturedBoxes {
 public:
  CapturedBoxes();
  ~CapturedBoxes();
  CapturedBoxes(const CapturedBoxes&) = delete;
  CapturedBoxes& operator=(const CapturedBoxes&) = delete;

  const std::vector<platform::MessageBoxRequest>& shown() const { return shown_; }
  // The texts of the boxes shown so far, in order.
  std::vector<std::string> Texts() const;
  void Clear() { shown_.clear(); }

 private:
  std::vector<platform::MessageBoxRequest> shown_;
};

// Folder of the fixture library built with the switches named `variant`
// (see CMakeLists.txt), holding libcorvanecl.so.
std::filesystem::path FixtureFolder(const std::string& variant);

// The calls a fixture library at `libraryPath` has logged, "name(args);" each.
std::string FakeCallLog(const std::filesystem::path& libraryPath);
void ClearFakeCallLog(const std::filesystem::path& libraryPath);

// The folder of the real inference library, bin/corvane/.
std::filesystem::path RealLibraryFolder();

}  // namespace tarsel::test
