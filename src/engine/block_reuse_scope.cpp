#include "engine/block_reuse_scope.h"

#include "engine/photo_engine.h"

namespace tarsel {

BlockReuseScope::BlockReuseScope(PhotoEngine& engine) : engine_(engine) {
  engine_.spareBlocks.reuseBetweenPhotos = true;
}

BlockReuseScope::~BlockReuseScope() {
  engine_.spareBlocks.reuseBetweenPhotos = false;
  engine_.spareBlocks.Release(engine_.imageHandler.nextImageBlock);
}

}  // namespace tarsel
