/*
 * Checks, case by case, whether ShouldStopBatch halts a batch for each batch state and pending
 * error, and which state it leaves the current entry in.
 */
#include <gtest/gtest.h>

#include "engine/batch_thread.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(ShouldStopBatch, Table) {
  struct Case {
    BatchState batchState;
    bool errorPending;
    int entryState;
    bool stops;
    // The entry's state after ShouldStopBatch returns: a stop puts an unfinished entry back to
    // waiting, while saved and not-saved entries keep theirs.
    int entryStateAfter;
  };
  const Case cases[] = {
      {BatchState::kRunning, false, kEntryProcessing, false, kEntryProcessing},
      {BatchState::kRunning, false, kEntryProcessed, false, kEntryProcessed},
      {BatchState::kRunning, true, kEntryProcessing, true, kEntryWaiting},
      {BatchState::kRunning, true, kEntryNotSaved, true, kEntryNotSaved},
      // Its file was written whole before the stop: it is done with.
      {BatchState::kCancelled, false, kEntrySaved, true, kEntrySaved},
      {BatchState::kCancelled, false, kEntryProcessed, true, kEntryWaiting},
      {BatchState::kInterrupted, false, kEntryProcessing, true, kEntryWaiting},
      {BatchState::kIdle, false, kEntryProcessed, true, kEntryWaiting},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so an error reported in one case is not still pending in the
    // next.
    PhotoEngine engine;
    engine.batchQueue.state = c.batchState;
    if (c.errorPending) engine.ReportError("Process Image Error", "failed");
    BatchImage entry("/in/a.jpg");
    entry.state = c.entryState;
    EXPECT_EQ(ShouldStopBatch(engine, entry), c.stops) << c.batchState << " " << c.errorPending;
    EXPECT_EQ(entry.state, c.entryStateAfter) << c.batchState << " " << c.errorPending;
  }
  // The first argument counts from zero: entry 2 of 10 is shown as 3/10.
  EXPECT_EQ(BatchStatusText(2, 10), "Batching in process: 3/10");
}

}  // namespace
}  // namespace tarsel
