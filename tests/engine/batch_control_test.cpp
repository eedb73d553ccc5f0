// What the screens and a stop do to a batch, without a batch thread.
#include "engine/batch_control.h"

#include <gtest/gtest.h>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

// A stop ends a batch that has begun, whatever became of it since; a list
// that was never started (or none) stays as it is, ready to be started.
TEST(BatchControl, EndRunCancelsEveryBatchThatHasBegun) {
  const struct {
    BatchState before, after;
  } cases[] = {
      {BatchState::kIdle, BatchState::kIdle},          {BatchState::kListed, BatchState::kListed},
      {BatchState::kRunning, BatchState::kCancelled},  {BatchState::kInterrupted, BatchState::kCancelled},
      {BatchState::kCancelled, BatchState::kCancelled}, {BatchState::kComplete, BatchState::kCancelled},
  };
  for (const auto& c : cases) {
    PhotoEngine engine;
    engine.batchQueue.state = c.before;
    engine.batchControl.EndRun();
    EXPECT_EQ(engine.batchQueue.state.load(), c.after) << c.before;
  }
}

// Clearing empties the list, and the state says so even for a batch that
// was interrupted with entries left.
TEST(BatchControl, ClearLeavesNothingListedWhateverTheState) {
  for (const BatchState state : {BatchState::kListed, BatchState::kInterrupted, BatchState::kComplete}) {
    PhotoEngine engine;
    engine.AddBatchFile("/nowhere/a.jpg");
    engine.batchQueue.state = state;
    engine.batchControl.Clear();
    EXPECT_FALSE(engine.BatchHasEntries()) << state;
    EXPECT_EQ(engine.batchQueue.state.load(), BatchState::kIdle) << state;
  }
}

}  // namespace
}  // namespace tarsel
