// Test hook. With TARSEL_TEST_FRAME_DUMP=<file.png> in the environment the
// window reads back frame number TARSEL_TEST_FRAME_DUMP_FRAME (counted from 1;
// 30 when unset or not a positive number) as it was drawn, writes it to the
// PNG file and then closes as if the user had closed it. Tests use it to see
// what the window really showed; a normal run never sets it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarsel {

class FrameDump {
 public:
  static FrameDump FromEnvironment();

  bool Enabled() const { return !path_.empty(); }
  bool DueAt(long frameNumber) const { return Enabled() && frameNumber == frame_; }
  // Reads the frame being drawn (the back buffer, width × height pixels) and
  // writes it; false, with one line on standard error, when it cannot.
  bool Write(int width, int height) const;

 private:
  std::filesystem::path path_;
  long frame_ = 30;
};

// The frame number in `text`, nullopt unless it is a whole number >= 1.
std::optional<long> ParseDumpFrame(const std::string& text);

}  // namespace tarsel
