// What RunRowSlices costs beyond its job: a call of the blend's ten slices
// over rows that do nothing, so that only the handing out of the slices and
// the wait for them are timed (the editor's strength change makes one such
// call, a brush preview two). Beside it, the same slices on threads started
// and joined for the call, as every call did before the worker pool.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "pixels/parallel_rows.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

void NoWork(std::int64_t, std::int64_t) {}

void BM_RunRowSlicesOnThePool(benchmark::State& state) {
  for (auto _ : state) RunRowSlices(4000, kPixelJobThreads, NoWork);
}
BENCHMARK(BM_RunRowSlicesOnThePool)->UseRealTime();

void BM_SlicesOnThreadsStartedPerCall(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (const RowSlice& slice : SplitRows(4000, kPixelJobThreads)) threads.emplace_back(NoWork, slice.begin, slice.end);
    for (std::thread& thread : threads) thread.join();
  }
}
BENCHMARK(BM_SlicesOnThreadsStartedPerCall)->UseRealTime();

}  // namespace
}  // namespace tarsel
