#include "pixels/thread_budget.h"

#include <sched.h>

#include <thread>

namespace tarsel {

int ProcessorThreads() {
  // The processors this process may use (a run under `taskset` gets fewer
  // than the machine has), not the machine's count.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace tarsel
