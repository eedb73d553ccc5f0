/*
 * Pairs memoryPolicy's BeginRun and EndRun with this object's lifetime, so even an exception ends
 * the run.
 */
#include "engine/block_reuse_scope.h"

#include "engine/photo_engine.h"

namespace tarsel {

BlockReuseScope::BlockReuseScope(PhotoEngine& engine) : engine_(engine) {
  engine_.memoryPolicy.BeginRun();
}

BlockReuseScope::~BlockReuseScope() {
  engine_.memoryPolicy.EndRun();
}

}  // namespace tarsel
