/*
 * Tests how rows are split and run in parallel. SplitRows cuts a row count into contiguous slices
 * of ceil(rows / threads) rows and treats a thread count below 1 as 1. RunRowSlices runs a job on
 * each slice: several slices go to separate pool threads, while a single slice runs on the caller,
 * and a job's exception reaches the caller only after every slice has ended. RunRowChunks hands
 * out chunk-aligned row ranges instead. A forked child must build a pool of its own.
 */
#include "pixels/parallel_rows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarsel {
namespace {

// For example, 25 rows on 10 threads gives slices of ceil(2.5) = 3 rows, so only 9 slices exist,
// the last holding 1 row; 100 on 16 gives 7-row slices, 15 in all.
TEST(SplitRows, CutsContiguousSlicesOfCeilingSize) {
  struct Case {
    std::int64_t rows;
    int threads;
    std::vector<RowSlice> slices;
  };
  const Case cases[] = {
      {0, 10, {}},
      {-3, 4, {}},
      {7, 1, {{0, 7}}},
      {7, 0, {{0, 7}}},  // at least one thread
      {10, 10, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}},
      {3, 10, {{0, 1}, {1, 2}, {2, 3}}},  // fewer rows than threads: one row each
      {25, 10, {{0, 3}, {3, 6}, {6, 9}, {9, 12}, {12, 15}, {15, 18}, {18, 21}, {21, 24}, {24, 25}}},
      {100, 16, {{0, 7},  {7, 14},  {14, 21}, {21, 28}, {28, 35}, {35, 42}, {42, 49}, {49, 56},
                 {56, 63}, {63, 70}, {70, 77}, {77, 84}, {84, 91}, {91, 98}, {98, 100}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitRows(c.rows, c.threads), c.slices) << c.rows << " / " << c.threads;
}

// Counters are atomic and the id set is locked because slices run at once; ten distinct ids, none
// the caller's, show that each slice ran on its own pool thread.
TEST(RunRowSlices, EveryRowRunsExactlyOnceOnSeparateThreads) {
  std::vector<std::atomic<int>> visits(1000);
  std::mutex lock;
  std::set<std::thread::id> threadIds;
  RunRowSlices(1000, 10, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) ++visits[r];
    std::lock_guard<std::mutex> guard(lock);
    threadIds.insert(std::this_thread::get_id());
  });
  for (auto& v : visits) EXPECT_EQ(v.load(), 1);
  EXPECT_EQ(threadIds.size(), 10u);
  EXPECT_EQ(threadIds.count(std::this_thread::get_id()), 0u);
}

TEST(RunRowSlices, ASingleSliceRunsOnTheCallingThread) {
  std::thread::id ranOn;
  RunRowSlices(5, 1, [&](std::int64_t, std::int64_t) { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  int calls = 0;
  RunRowSlices(0, 8, [&](std::int64_t, std::int64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// With 8 rows on 8 threads each slice is one row; the slice starting at row 3 throws, and a count
// of 7 shows that every other slice finished before the error was rethrown.
TEST(RunRowSlices, AJobErrorReachesTheCallerAfterAllSlicesEnded) {
  std::atomic<int> finished{0};
  EXPECT_THROW(RunRowSlices(8, 8,
                            [&](std::int64_t begin, std::int64_t) {
                              if (begin == 3) throw std::runtime_error("slice failed");
                              ++finished;
                            }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 7);
}

TEST(RunRowChunks, EveryRowRunsOnceInChunksOfTheGivenSize) {
  const struct {
    std::int64_t rows, chunkRows;
    int threads;
  } cases[] = {{1000, 4, 8}, {10, 4, 8}, {3, 8, 4}, {7, 0, 2}, {5, 1, 1}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.rows));
    std::mutex lock;
    std::set<std::thread::id> threadIds;
    std::vector<RowSlice> calls;
    RunRowChunks(c.rows, c.threads, c.chunkRows, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t r = begin; r < end; ++r) ++visits[static_cast<std::size_t>(r)];
      std::lock_guard<std::mutex> guard(lock);
      threadIds.insert(std::this_thread::get_id());
      calls.push_back({begin, end});
    });
    for (auto& v : visits) EXPECT_EQ(v.load(), 1) << c.rows;
    // A chunk size of 0 acts as 1, as in the {7, 0, 2} case; each call must start on a chunk
    // boundary and stop at the chunk's end or the last row.
    const std::int64_t chunk = std::max<std::int64_t>(c.chunkRows, 1);
    for (const RowSlice& call : calls) {
      EXPECT_EQ(call.begin % chunk, 0) << c.rows;
      EXPECT_EQ(call.end, std::min(c.rows, call.begin + chunk)) << c.rows;
    }
    EXPECT_LE(threadIds.size(), static_cast<std::size_t>(c.threads)) << c.rows;
  }
  int calls = 0;
  RunRowChunks(0, 8, 4, [&](std::int64_t, std::int64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A child of fork() has none of its parent's pool threads: it starts a pool
// of its own instead of waiting for threads that are not there. (Not under
// ThreadSanitizer, which cannot start threads after such a fork.)
TEST(RunRowSlices, AForkedChildSplitsRowsWithAPoolOfItsOwn) {
  // Run before fork() so the parent's pool exists when the child is made.
  RunRowSlices(100, 10, [](std::int64_t, std::int64_t) {});  // the parent's pool exists
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::atomic<std::int64_t> rows{0};
    RunRowSlices(1000, 10, [&](std::int64_t begin, std::int64_t end) { rows += end - begin; });
    // _exit leaves the child without running the parent's exit handlers or test teardown, and its
    // status reports whether all 1000 rows were covered.
    _exit(rows.load() == 1000 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarsel
