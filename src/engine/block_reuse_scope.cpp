#include "engine/block_reuse_scope.h"

#include "engine/photo_engine.h"

namespace tarsel {

BlockReuseScope::BlockReuseScope(PhotoEngine& engine) : engine_(engine) { engine_.reuseBlocksBetweenPhotos = true; }

BlockReuseScope::~BlockReuseScope() {
  engine_.reuseBlocksBetweenPhotos = false;
  engine_.ReleaseSpareBlocks();
}

}  // namespace tarsel
