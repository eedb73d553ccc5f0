#include "imagefiles/band_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "pixels/parallel_rows.h"

namespace tarsel {
namespace {

class BandRun {
 public:
  BandRun(std::int64_t bands, int slots) : bands_(bands), slots_(slots), slotFree_(static_cast<std::size_t>(slots), 1) {}

  // One thread's part: takes the work there is until none is left for it.
  void Take(const std::function<bool(std::int64_t, int)>& serial,
            const std::function<void(std::int64_t, int)>& parallel) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!ready_.empty()) {
        const std::int64_t band = ready_.front();
        ready_.pop_front();
        lock.unlock();
        Guarded(lock, [&] { parallel(band, SlotOf(band)); });
        slotFree_[SlotOf(band)] = 1;
        changed_.notify_all();
        continue;
      }
      if (!serialBusy_ && !stopped_ && next_ < bands_ && slotFree_[SlotOf(next_)]) {
        const std::int64_t band = next_++;
        serialBusy_ = true;
        slotFree_[SlotOf(band)] = 0;
        lock.unlock();
        bool carryOn = false;
        Guarded(lock, [&] { carryOn = serial(band, SlotOf(band)); });
        serialBusy_ = false;
        if (carryOn) {
          ++completed_;
          ready_.push_back(band);
        } else {
          stopped_ = true;
          slotFree_[SlotOf(band)] = 1;
        }
        changed_.notify_all();
        continue;
      }
      // Nothing this thread could ever take again.
      if ((stopped_ || next_ == bands_) && !serialBusy_ && ready_.empty()) return;
      changed_.wait(lock);
    }
  }

  std::int64_t Completed() const { return completed_; }

 private:
  int SlotOf(std::int64_t band) const { return static_cast<int>(band % slots_); }

  // Runs `work` without the lock and takes it again; a throw stops the run
  // (whatever the thrower held is let go, so no other thread waits for it).
  template <typename Work>
  void Guarded(std::unique_lock<std::mutex>& lock, Work&& work) {
    try {
      work();
    } catch (...) {
      lock.lock();
      stopped_ = true;
      serialBusy_ = false;
      std::fill(slotFree_.begin(), slotFree_.end(), 1);
      changed_.notify_all();
      throw;
    }
    lock.lock();
  }

  const std::int64_t bands_;
  const int slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t next_ = 0;           // the next band for the serial stage
  bool serialBusy_ = false;
  bool stopped_ = false;
  std::int64_t completed_ = 0;      // bands the serial stage finished
  std::deque<std::int64_t> ready_;  // finished by the serial stage, waiting for the parallel one
  std::vector<char> slotFree_;
};

}  // namespace

std::int64_t RunSerialThenParallelBands(std::int64_t bands, int slots, int threads,
                                        const std::function<bool(std::int64_t band, int slot)>& serial,
                                        const std::function<void(std::int64_t band, int slot)>& parallel) {
  if (bands <= 0) return 0;
  BandRun run(bands, std::max(slots, 1));
  const int takers = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), bands));
  RunRowSlices(takers, takers, [&](std::int64_t, std::int64_t) { run.Take(serial, parallel); });
  return run.Completed();
}

}  // namespace tarsel
