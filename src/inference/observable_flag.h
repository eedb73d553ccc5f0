// A boolean that tells interested parties when its value changes, either
// through attached FlagObserver objects (each keeping a copy of the value) or
// through plain callbacks. Flag and observer do not own each other; whichever
// is destroyed first removes itself from the other.
//
// Only AddCallback is locked. Set, Attach and Detach must run on one thread at
// a time; the value itself may be read from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace tarsel {

class FlagObserver;

class ObservableFlag {
 public:
  ObservableFlag() = default;
  ~ObservableFlag();
  ObservableFlag(const ObservableFlag&) = delete;
  ObservableFlag& operator=(const ObservableFlag&) = delete;

  // Stores the value; when it changed, calls each attached observer's
  // onChange in order of attachment (the observer's copy still holds the old
  // value during the call and the new one after it), then each callback in
  // order of registration. An exception thrown by one of them leaves Set and
  // skips the rest.
  ObservableFlag& Set(bool value);

  void AddCallback(std::function<void()> callback);

  // Removes the observer from this flag and leaves it without a source.
  void Detach(FlagObserver* observer);

  bool Value() const { return value_.load(); }

 private:
  friend class FlagObserver;
  bool IsAttached(const FlagObserver* observer) const;

  std::atomic<bool> value_{false};
  std::vector<FlagObserver*> observers_;
  std::vector<std::function<void()>> callbacks_;
  std::mutex callbacksMutex_;
};

class FlagObserver {
 public:
  FlagObserver() = default;
  ~FlagObserver();
  FlagObserver(const FlagObserver&) = delete;
  FlagObserver& operator=(const FlagObserver&) = delete;

  // Attaches to `flag` (detaching from the previous one) and copies its value
  // without calling onChange; nullptr only detaches.
  void Attach(ObservableFlag* flag);

  ObservableFlag* Source() const { return source_; }
  bool Value() const { return value_.load(); }

  std::function<void()> onChange;

 private:
  friend class ObservableFlag;

  ObservableFlag* source_ = nullptr;
  std::atomic<bool> value_{false};
};

}  // namespace tarsel
