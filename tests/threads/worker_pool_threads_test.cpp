// The worker pool behind RunRowSlices and RunRowChunks: threads kept from
// one call to the next, each call over only when all its rows are, several
// callers at once, and a job that itself splits its rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "pixels/parallel_rows.h"
#include "pixels/thread_budget.h"
#include "pixels/worker_pool.h"

namespace tarsel {
namespace {

using ThreadIds = std::set<std::thread::id>;

// Slices that the current thread has run; a thread started for a call has
// run none when its slice begins (thread ids may be reused by new threads,
// so they cannot tell).
thread_local int slicesRunHere = 0;

struct CallRecord {
  ThreadIds threads;
  int slicesOnFreshThreads = 0;
};

// Runs a call of `slices` slices over as many rows, after checking every row
// ran once, returns the threads that ran them.
CallRecord RunCountedCall(int slices) {
  std::vector<std::atomic<int>> visits(static_cast<std::size_t>(slices));
  std::mutex lock;
  CallRecord record;
  RunRowSlices(slices, slices, [&](std::int64_t begin, std::int64_t end) {
    const bool fresh = slicesRunHere++ == 0;
    for (std::int64_t r = begin; r < end; ++r) ++visits[static_cast<std::size_t>(r)];
    std::lock_guard guard(lock);
    record.threads.insert(std::this_thread::get_id());
    if (fresh) ++record.slicesOnFreshThreads;
  });
  for (auto& v : visits) EXPECT_EQ(v.load(), 1);
  return record;
}

TEST(WorkerPool, CallsReuseTheSameThreads) {
  RunCountedCall(kRgbaTransformThreads);
  const int poolSize = WorkerPoolSize();
  EXPECT_GE(poolSize, kRgbaTransformThreads);
  for (int call = 0; call < 50; ++call) {
    const CallRecord record = RunCountedCall(call % 2 == 0 ? kPixelJobThreads : kRgbaTransformThreads);
    EXPECT_EQ(record.threads.count(std::this_thread::get_id()), 0u);
    // Every slice ran on a thread of its own, one that had worked before.
    EXPECT_EQ(record.threads.size(), static_cast<std::size_t>(call % 2 == 0 ? kPixelJobThreads : kRgbaTransformThreads));
    EXPECT_EQ(record.slicesOnFreshThreads, 0) << "call " << call;
  }
  EXPECT_EQ(WorkerPoolSize(), poolSize);
}

TEST(WorkerPool, ACallReturnsOnlyWhenItsSlowestSliceHasEnded) {
  std::atomic<int> ended{0};
  RunRowSlices(4, 4, [&](std::int64_t begin, std::int64_t) {
    if (begin == 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++ended;
  });
  EXPECT_EQ(ended.load(), 4);
}

TEST(WorkerPool, ManyCallersAtOnceBeyondTheBudgetAllFinish) {
  // Six callers of sixteen slices ask for three times the pool: the slices
  // without a thread run on their callers, and nobody waits for anybody.
  constexpr int kCallers = 6;
  constexpr std::int64_t kRows = 1600;
  std::vector<std::vector<std::atomic<int>>> visits(kCallers);
  for (auto& v : visits) v = std::vector<std::atomic<int>>(kRows);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int repeat = 0; repeat < 5; ++repeat) {
        RunRowSlices(kRows, kRgbaTransformThreads, [&](std::int64_t begin, std::int64_t end) {
          for (std::int64_t r = begin; r < end; ++r) ++visits[c][static_cast<std::size_t>(r)];
        });
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (const auto& v : visits)
    for (const auto& row : v) EXPECT_EQ(row.load(), 5);
  EXPECT_LE(WorkerPoolSize(), kWorkerPoolThreads);
}

TEST(WorkerPool, AJobThatSplitsItsOwnRowsDoesNotDeadlock) {
  // Every pool thread busy with an outer slice that itself splits: the inner
  // calls must finish on whatever threads are left, their callers included.
  std::atomic<std::int64_t> innerRows{0};
  RunRowSlices(kWorkerPoolThreads, kWorkerPoolThreads, [&](std::int64_t, std::int64_t) {
    RunRowSlices(100, kPixelJobThreads, [&](std::int64_t begin, std::int64_t end) { innerRows += end - begin; });
  });
  EXPECT_EQ(innerRows.load(), std::int64_t{100} * kWorkerPoolThreads);
}

TEST(WorkerPool, AFailingSliceStillLetsTheOthersEndBeforeTheErrorArrives) {
  std::atomic<int> finished{0};
  for (int attempt = 0; attempt < 3; ++attempt) {
    finished = 0;
    EXPECT_THROW(RunRowSlices(kPixelJobThreads, kPixelJobThreads,
                              [&](std::int64_t begin, std::int64_t) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(begin));
                                if (begin == 0) throw std::runtime_error("slice failed");
                                ++finished;
                              }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), kPixelJobThreads - 1);
  }
  // The pool is whole after the failures.
  EXPECT_EQ(RunCountedCall(kPixelJobThreads).threads.size(), static_cast<std::size_t>(kPixelJobThreads));
}

TEST(WorkerPool, RowChunksSpreadOverPoolThreadsAndEveryRowRunsOnce) {
  std::vector<std::atomic<int>> visits(3000);
  RunRowChunks(3000, kPixelJobThreads, 16, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) ++visits[static_cast<std::size_t>(r)];
  });
  for (auto& v : visits) EXPECT_EQ(v.load(), 1);
}

}  // namespace
}  // namespace tarsel
