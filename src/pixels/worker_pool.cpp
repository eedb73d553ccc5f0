#include "pixels/worker_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

// One call of RunSlicesOnPool, on its caller's stack until every slice ended.
struct Call {
  const RowJob* job = nullptr;
  int unfinished = 0;  // under the pool's lock
  std::condition_variable ended;
  std::exception_ptr failure;  // the first, under the pool's lock

  void Run(const RowSlice& slice, std::exception_ptr& thrown) const {
    try {
      (*job)(slice.begin, slice.end);
    } catch (...) {
      thrown = std::current_exception();
    }
  }
};

struct Worker {
  std::condition_variable wake;
  Call* call = nullptr;  // the slice handed to this thread, under the pool's lock
  RowSlice slice;
};

class WorkerPool {
 public:
  static WorkerPool& Shared() {
    // Never destroyed: its threads wait until the process ends, so nothing
    // at exit has to join them (and no late caller finds them gone).
    static WorkerPool* pool = [] {
      auto* made = new WorkerPool();
      pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild);
      return made;
    }();
    return *pool;
  }

  void Run(const std::vector<RowSlice>& slices, const RowJob& job) {
    Call call;
    call.job = &job;
    std::vector<RowSlice> onCaller;
    {
      std::lock_guard lock(mutex_);
      for (const RowSlice& slice : slices) {
        Worker* worker = IdleWorker();
        if (worker == nullptr) {
          onCaller.push_back(slice);
          continue;
        }
        worker->call = &call;
        worker->slice = slice;
        ++call.unfinished;
        worker->wake.notify_one();
      }
    }
    for (const RowSlice& slice : onCaller) {
      std::exception_ptr thrown;
      call.Run(slice, thrown);
      if (thrown) {
        std::lock_guard lock(mutex_);
        if (!call.failure) call.failure = thrown;
      }
    }
    std::unique_lock lock(mutex_);
    call.ended.wait(lock, [&] { return call.unfinished == 0; });
    if (call.failure) std::rethrow_exception(call.failure);
  }

  int Size() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  WorkerPool() = default;

  // An idle thread, a new one when none is and the budget allows, else none.
  // Under the lock.
  Worker* IdleWorker() {
    if (!idle_.empty()) {
      Worker* worker = idle_.back();
      idle_.pop_back();
      return worker;
    }
    if (threads_ >= kWorkerPoolThreads) return nullptr;
    auto* worker = new (std::nothrow) Worker();
    if (worker == nullptr) return nullptr;
    try {
      std::thread(&WorkerPool::Serve, this, worker).detach();
    } catch (const std::system_error&) {
      delete worker;
      return nullptr;
    }
    ++threads_;
    return worker;
  }

  void Serve(Worker* worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      worker->wake.wait(lock, [&] { return worker->call != nullptr; });
      Call* call = worker->call;
      const RowSlice slice = worker->slice;
      lock.unlock();
      std::exception_ptr thrown;
      call->Run(slice, thrown);
      lock.lock();
      if (thrown && !call->failure) call->failure = thrown;
      worker->call = nullptr;
      idle_.push_back(worker);
      // Notified under the lock: the caller cannot leave (and end the call's
      // life) before the lock is let go.
      if (--call->unfinished == 0) call->ended.notify_all();
    }
  }

  // A child of fork() has only the thread that forked: the pool's threads
  // are not there, and its lock is taken over the fork so that it is in a
  // known state. The child starts a pool of its own when it needs one.
  static void PrepareFork() { Shared().mutex_.lock(); }
  static void AfterForkInParent() { Shared().mutex_.unlock(); }
  static void AfterForkInChild() {
    WorkerPool& pool = Shared();
    pool.mutex_.unlock();
    pool.idle_.clear();  // the records stay allocated: no thread is left to use them
    pool.threads_ = 0;
  }

  std::mutex mutex_;
  std::vector<Worker*> idle_;
  int threads_ = 0;
};

}  // namespace

void RunSlicesOnPool(const std::vector<RowSlice>& slices, const RowJob& job) { WorkerPool::Shared().Run(slices, job); }

int WorkerPoolSize() { return WorkerPool::Shared().Size(); }

}  // namespace tarsel
