/*
 * An observable boolean flag that keeps raw pointers to its attached observers and a list of plain
 * callbacks. Attaching links both ways: the observer records its source, and the flag records the
 * observer. Detach and the destructors on either side unlink the other side. Set runs the change
 * functions and then the callbacks, and only when the value actually changes. Only the callback
 * list is guarded by a mutex.
 */
#include "inference/observable_flag.h"

#include <algorithm>

namespace tarsel {

ObservableFlag::~ObservableFlag() {
  std::vector<FlagObserver*> attached;
  attached.swap(observers_);
  for (FlagObserver* observer : attached) {
    if (observer->source_ && observer->source_ != this) observer->source_->Detach(observer);
    observer->source_ = nullptr;
  }
}

bool ObservableFlag::IsAttached(const FlagObserver* observer) const {
  return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

ObservableFlag& ObservableFlag::Set(bool value) {
  // exchange returns the old value, so setting true twice runs nothing the second time.
  if (value_.exchange(value) == value) return *this;

  // The loops run over copies: a change function may attach, detach or even
  // destroy observers, and a callback may register further callbacks.
  const std::vector<FlagObserver*> observers = observers_;
  for (FlagObserver* observer : observers) {
    // Skip an observer that an earlier change function detached or destroyed.
    if (observer == nullptr || !IsAttached(observer)) continue;
    if (observer->onChange) observer->onChange();
    // The observer's cached copy is refreshed from the source's current value, which the change
    // function may itself have changed.
    if (IsAttached(observer) && observer->source_) observer->value_.store(observer->source_->value_.load());
  }

  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(callbacksMutex_);
    callbacks = callbacks_;
  }
  for (const auto& callback : callbacks)
    if (callback) callback();
  return *this;
}

void ObservableFlag::AddCallback(std::function<void()> callback) {
  std::lock_guard lock(callbacksMutex_);
  callbacks_.push_back(std::move(callback));
}

void ObservableFlag::Detach(FlagObserver* observer) {
  if (observer == nullptr) return;
  // std::erase removes every copy and returns the count; if the observer was not listed, its
  // source is left untouched.
  const auto removed = std::erase(observers_, observer);
  if (removed == 0 || observer->source_ == nullptr) return;
  ObservableFlag* source = observer->source_;
  observer->source_ = nullptr;
  // When the observer's source is another flag, that flag drops it too. The recursion stops there,
  // because source_ is already null.
  if (source != this) source->Detach(observer);
}

FlagObserver::~FlagObserver() {
  if (source_) source_->Detach(this);
  source_ = nullptr;
}

void FlagObserver::Attach(ObservableFlag* flag) {
  // Attaching to the current source changes nothing, and Attach(nullptr) only detaches.
  if (flag == source_) return;
  if (source_) source_->Detach(this);
  source_ = flag;
  if (flag == nullptr) return;
  // The IsAttached check keeps the observer list free of duplicates.
  if (!flag->IsAttached(this)) flag->observers_.push_back(this);
  value_.store(flag->value_.load());
}

}  // namespace tarsel
