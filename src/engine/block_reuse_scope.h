// A run of photos one after another (a command-line folder, a batch) during
// which each photo's images take the memory of the photo before.
#pragma once

namespace tarsel {

class PhotoEngine;

class BlockReuseScope {
 public:
  // Begins the run (the engine's memoryPolicy).
  explicit BlockReuseScope(PhotoEngine& engine);
  // Lowers it and frees the blocks that no photo took.
  ~BlockReuseScope();
  BlockReuseScope(const BlockReuseScope&) = delete;
  BlockReuseScope& operator=(const BlockReuseScope&) = delete;

 private:
  PhotoEngine& engine_;
};

}  // namespace tarsel
