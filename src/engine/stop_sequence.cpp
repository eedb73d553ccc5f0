#include "engine/stop_sequence.h"

#include "engine/photo_engine.h"

namespace tarsel {

void StopSequence::Begin() {
  inProgress_ = true;
  engine_.SetStatusText("");  // whatever was under way is not going on
}

bool StopSequence::Finish() {
  if (!inProgress_) return true;
  if (engine_.batchQueue.batchThreadActive.load(std::memory_order_acquire) || engine_.saveSession.StepUnderWay()) {
    return false;
  }
  JoinBatchThread(engine_.batchQueue.batchThread);
  engine_.StopProcessingThread(true);
  engine_.FreeImageBuffers(false);
  inProgress_ = false;
  engine_.RequestRedraw();  // the window shows the end of the stop
  return true;
}

}  // namespace tarsel
