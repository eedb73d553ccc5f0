// Window-side data that the engine carries for the interactive window: plain
// data, no behaviour. The window code fills the handles; nothing else may
// touch them.
#pragma once

#include <atomic>

struct SDL_Window;

namespace tarsel {

struct TGUIWindow {
  SDL_Window* window = nullptr;
  SDL_Window* hostWindow = nullptr;  // owner window supplied by a host; none when standalone
  void* glContext = nullptr;         // the window's OpenGL context, created with the window
  // Measured portrait scale of the current photo; -1 = not measured. The
  // batch thread measures it while the window shows it.
  std::atomic<float> faceSize{-1.0f};
  int faceSizeEnabled = -1;          // the "faceSize" setting as last read; -1 = not read yet
  bool iconVariantFlags = false;     // alternative icon sets (unused by this tool)
  int tileBase = 80;                 // base tile size for the tile count
};

}  // namespace tarsel
