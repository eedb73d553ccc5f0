// A value that one thread writes while others read it, such as a path or a
// text: every read is a copy taken under the value's own mutex.
#pragma once

#include <mutex>
#include <utility>

namespace tarsel {

template <typename T>
class GuardedValue {
 public:
  GuardedValue() = default;
  GuardedValue(const GuardedValue&) = delete;
  GuardedValue& operator=(const GuardedValue&) = delete;

  T Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void Set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Set, answering whether the value changed.
  bool Replace(T value) {
    std::lock_guard lock(mutex_);
    if (value_ == value) return false;
    value_ = std::move(value);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace tarsel
