// The window probe's frame dump. With TARSEL_TEST_FRAME_DUMP=<file.png> in
// the environment the probe reads back frame number
// TARSEL_TEST_FRAME_DUMP_FRAME (counted from 1; 30 when unset or not a
// positive number) as it was drawn, writes it to the PNG file and then closes
// the window as if the user had closed it. The read-back runs as the last
// command of the frame's ImGui draw data, after everything else was drawn and
// before the frame is presented, so the program needs no hook for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct ImDrawList;
struct ImDrawCmd;

namespace tarsel::test {

class FrameDump {
 public:
  static FrameDump FromEnvironment();
  // A dump into `path` of whichever frame DumpThisFrame is called in.
  static FrameDump ToFile(std::filesystem::path path);

  bool Enabled() const { return !path_.empty(); }
  // Once per frame, while the frame is being built (between ImGui's NewFrame
  // and Render): counts the frame and, when it is the one to dump, asks for
  // its read-back. Frames built while `counting` is false are not counted:
  // the frame number then counts from the moment a condition holds.
  void OnFrameBuilt(bool counting = true);
  // While the frame is being built: asks for its read-back, once.
  void DumpThisFrame();
  // True once the frame has been written (or could not be): time to close.
  bool Done() const { return done_; }

 private:
  static void ReadBack(const ImDrawList* list, const ImDrawCmd* command);
  // Reads the frame being drawn (the back buffer, width × height pixels) and
  // writes it; false, with one line on standard error, when it cannot.
  bool Write(int width, int height) const;

  std::filesystem::path path_;
  long frame_ = 30;
  long frameNumber_ = 0;
  bool requested_ = false;
  bool done_ = false;
};

// The frame number in `text`, nullopt unless it is a whole number >= 1.
std::optional<long> ParseDumpFrame(const std::string& text);

}  // namespace tarsel::test
