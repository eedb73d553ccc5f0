// The files of a drop on the window. SDL announces a drop, then delivers one
// event per item, then ends it; the items are collected and handed to the
// engine's drop handler once, as one list, at the end. Every name SDL hands
// over is freed here, including dropped texts, which the program ignores.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <vector>

namespace tarsel {

class PhotoEngine;

class DropCollector {
 public:
  // True when `event` belongs to a drop (and was taken).
  bool Take(PhotoEngine& engine, const SDL_Event& event);

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace tarsel
