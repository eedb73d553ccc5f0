#include <gtest/gtest.h>

#include "engine/batch_thread.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(ShouldStopBatch, Table) {
  struct Case {
    int batchState;
    bool errorPending;
    int entryState;
    bool stops;
    int entryStateAfter;
  };
  const Case cases[] = {
      {kBatchRunning, false, kEntryProcessing, false, kEntryProcessing},
      {kBatchRunning, false, kEntryProcessed, false, kEntryProcessed},
      {kBatchRunning, true, kEntryProcessing, true, kEntryWaiting},
      {kBatchRunning, true, kEntryNotSaved, true, kEntryNotSaved},
      // Its file was written whole before the stop: it is done with.
      {kBatchCancelled, false, kEntrySaved, true, kEntrySaved},
      {kBatchCancelled, false, kEntryProcessed, true, kEntryWaiting},
      {kBatchInterrupted, false, kEntryProcessing, true, kEntryWaiting},
      {kBatchIdle, false, kEntryProcessed, true, kEntryWaiting},
  };
  for (const Case& c : cases) {
    PhotoEngine engine;
    engine.batchQueue.state = c.batchState;
    if (c.errorPending) engine.ReportError("Process Image Error", "failed");
    BatchImage entry("/in/a.jpg");
    entry.state = c.entryState;
    EXPECT_EQ(ShouldStopBatch(engine, entry), c.stops) << c.batchState << " " << c.errorPending;
    EXPECT_EQ(entry.state, c.entryStateAfter) << c.batchState << " " << c.errorPending;
  }
  EXPECT_EQ(BatchStatusText(2, 10), "Batching in process: 3/10");
}

}  // namespace
}  // namespace tarsel
