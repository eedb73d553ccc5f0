#include "frame_dump.h"

#include <SDL.h>
#include <imgui.h>
#include <lodepng.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/frame_schedule.h"
#include "ui/gl_functions.h"

namespace tarsel::test {

std::optional<long> ParseDumpFrame(const std::string& text) {
  long frame = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
  // The whole text must be a number of at least 1: "3" gives 3, while "3x", "0" and "-1" give
  // none.
  if (error != std::errc() || end != text.data() + text.size() || frame < 1) return std::nullopt;
  return frame;
}

FrameDump FrameDump::FromEnvironment() {
  FrameDump dump;
  // An empty variable counts as unset.
  if (const char* path = std::getenv("TARSEL_TEST_FRAME_DUMP"); path != nullptr && *path != '\0') dump.path_ = path;
  if (const char* frame = std::getenv("TARSEL_TEST_FRAME_DUMP_FRAME")) {
    // A frame number that does not parse leaves frame_ as it was.
    if (const auto parsed = ParseDumpFrame(frame)) dump.frame_ = *parsed;
  }
  return dump;
}

FrameDump FrameDump::ToFile(std::filesystem::path path) {
  FrameDump dump;
  dump.path_ = std::move(path);
  return dump;
}

void FrameDump::OnFrameBuilt(bool counting) {
  if (!Enabled() || done_) return;
  // The window at rest waits for events: the frames counted must keep coming.
  AnimateNextFrame();
  // A call with counting false keeps the frames coming but does not move the count.
  if (counting && ++frameNumber_ == frame_) DumpThisFrame();
}

void FrameDump::DumpThisFrame() {
  // This keeps a second callback from being added once the read-back is asked for.
  if (!Enabled() || requested_) return;
  requested_ = true;
  // The foreground list is drawn after every window.
  ImGui::GetForegroundDrawList()->AddCallback(&FrameDump::ReadBack, this);
}

void FrameDump::ReadBack(const ImDrawList*, const ImDrawCmd* command) {
  auto* dump = static_cast<FrameDump*>(command->UserCallbackData);
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
  dump->Write(width, height);
  // The dump counts as done even when writing fails, so OnFrameBuilt stops there.
  dump->done_ = true;
}

bool FrameDump::Write(int width, int height) const {
  if (width <= 0 || height <= 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<unsigned char> bottomUp(rowBytes * static_cast<std::size_t>(height));
  GLint packAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  // With an alignment of 1, each row is exactly width × 4 bytes, as the buffer assumes. The
  // previous alignment is restored afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  // OpenGL's rows run bottom-up; a PNG's top-down. The frame is opaque.
  std::vector<unsigned char> topDown(bottomUp.size());
  for (int row = 0; row < height; ++row) {
    // PNG row 0 comes from the last OpenGL row; with a height of 720 it reads row 719.
    const unsigned char* source = bottomUp.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes;
    unsigned char* target = topDown.data() + static_cast<std::size_t>(row) * rowBytes;
    for (std::size_t i = 0; i < rowBytes; i += 4) {
      target[i] = source[i];
      target[i + 1] = source[i + 1];
      target[i + 2] = source[i + 2];
      target[i + 3] = 255;
    }
  }
  const unsigned error = lodepng::encode(path_.string(), topDown, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), LCT_RGBA, 8);
  if (error != 0) {
    std::fprintf(stderr, "Cannot write the frame to %s: %s\n", path_.c_str(), lodepng_error_text(error));
    return false;
  }
  return true;
}

}  // namespace tarsel::test
