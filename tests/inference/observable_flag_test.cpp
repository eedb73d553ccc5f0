/*
 * Tests ObservableFlag and FlagObserver. Neither can be copied or moved. A flag notifies only on a
 * real change: attached observers in attach order, then callbacks in registration order. Each
 * observer copies the flag's value after its change function returns. Further cases cover
 * re-attaching, detaching, destroying either side first, list changes during a notification, and
 * exceptions.
 */
#include "inference/observable_flag.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tarsel {
namespace {

// Flag and observer point at each other (Source, the flag's list), so neither may be copied or
// moved.
static_assert(!std::is_copy_constructible_v<ObservableFlag> && !std::is_move_constructible_v<ObservableFlag>);
static_assert(!std::is_copy_assignable_v<ObservableFlag> && !std::is_move_assignable_v<ObservableFlag>);
static_assert(!std::is_copy_constructible_v<FlagObserver> && !std::is_move_constructible_v<FlagObserver>);
static_assert(!std::is_copy_assignable_v<FlagObserver> && !std::is_move_assignable_v<FlagObserver>);

TEST(ObservableFlag, AChangeNotifiesObserversInOrderThenCallbacksInOrder) {
  ObservableFlag flag;
  FlagObserver first, second;
  std::string calls;
  // Each call appends the observer number, the observer's own value and the flag's value; "101"
  // means the first observer, old value 0, flag 1.
  first.onChange = [&] { calls += '1' + std::to_string(first.Value()) + std::to_string(flag.Value()) + " "; };
  second.onChange = [&] { calls += '2' + std::to_string(second.Value()) + " "; };
  // second is attached before first, and the expected "20 101" follows attach order, not
  // declaration order.
  second.Attach(&flag);
  first.Attach(&flag);
  flag.AddCallback([&] { calls += "a "; });
  flag.AddCallback({});  // an empty callback is skipped
  flag.AddCallback([&] { calls += "b "; });

  // Set returns the flag itself, which lets calls chain as below.
  EXPECT_EQ(&flag.Set(false), &flag);
  EXPECT_EQ(calls, "") << "the same value notifies nobody";

  flag.Set(true);
  // During its call an observer still holds the old value; the flag the new.
  EXPECT_EQ(calls, "20 101 a b ");
  EXPECT_TRUE(first.Value());
  EXPECT_TRUE(second.Value());

  calls.clear();
  flag.Set(true).Set(false);
  // Set(true) on a true flag does nothing; Set(false) then gives "21" (second, old 1) and "110"
  // (first, old 1, flag 0).
  EXPECT_EQ(calls, "21 110 a b ") << "Set(true) changed nothing, Set(false) notified";
  EXPECT_FALSE(first.Value());
}

TEST(ObservableFlag, AttachingListsAnObserverOnceAndMovesItBetweenFlags) {
  ObservableFlag one, two;
  FlagObserver observer;
  int calls = 0;
  observer.onChange = [&] { ++calls; };

  two.Set(true);
  observer.Attach(&one);
  // Attaching to the same flag again keeps a single listing.
  observer.Attach(&one);
  EXPECT_EQ(observer.Source(), &one);
  one.Set(true);
  EXPECT_EQ(calls, 1) << "attached twice, notified once";

  one.Set(false);
  calls = 0;
  observer.Attach(&two);
  EXPECT_EQ(observer.Source(), &two);
  // two was set true earlier, so attaching copies true without calling onChange.
  EXPECT_TRUE(observer.Value()) << "attaching copies the value";
  EXPECT_EQ(calls, 0) << "without calling the change function";
  one.Set(true);
  EXPECT_EQ(calls, 0) << "no longer listed by the first flag";
  two.Set(false);
  EXPECT_EQ(calls, 1);

  // Attaching to nullptr only detaches; the observer keeps false, the value it took when two went
  // false.
  observer.Attach(nullptr);
  EXPECT_EQ(observer.Source(), nullptr);
  two.Set(true);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(observer.Value());
}

TEST(ObservableFlag, DetachRemovesTheObserverAndIgnoresStrangers) {
  ObservableFlag flag, other;
  FlagObserver observer, stranger;
  int calls = 0;
  observer.onChange = [&] { ++calls; };
  observer.Attach(&flag);
  stranger.Attach(&other);

  // Detach ignores null and observers listed by another flag; stranger keeps its source.
  flag.Detach(nullptr);
  flag.Detach(&stranger);
  EXPECT_EQ(stranger.Source(), &other);

  flag.Detach(&observer);
  EXPECT_EQ(observer.Source(), nullptr);
  flag.Set(true);
  EXPECT_EQ(calls, 0);
}

TEST(ObservableFlag, AnObserverWithoutChangeFunctionIsKeptUpToDate) {
  ObservableFlag flag;
  FlagObserver observer;
  observer.Attach(&flag);
  flag.Set(true);
  EXPECT_TRUE(observer.Value());
  flag.Set(false);
  EXPECT_FALSE(observer.Value());
}

TEST(ObservableFlag, EitherSideMayBeDestroyedFirst) {
  FlagObserver survivor, other;
  {
    ObservableFlag flag;
    survivor.Attach(&flag);
    other.Attach(&flag);
    {
      FlagObserver shortLived;
      // The destructor of shortLived must unlist it before the Set below, or this fails.
      shortLived.onChange = [] { FAIL() << "a destroyed observer was called"; };
      shortLived.Attach(&flag);
    }
    flag.Set(true);
  }
  // Destroying the flag clears the source of every observer it still lists.
  EXPECT_EQ(survivor.Source(), nullptr);
  EXPECT_EQ(other.Source(), nullptr);
  EXPECT_TRUE(survivor.Value()) << "keeps the last value it saw";
  // Destroying the observers now touches no flag (the sanitizer build checks).
}

TEST(ObservableFlag, ObserversMayDetachOrDestroyOthersDuringANotification) {
  ObservableFlag flag;
  FlagObserver selfDetaching, last;
  auto destroyed = std::make_unique<FlagObserver>();
  std::string calls;
  selfDetaching.onChange = [&] {
    calls += "s ";
    flag.Detach(&selfDetaching);
    // The expected "s l " shows that an observer destroyed mid-notification is skipped by the
    // running loop.
    destroyed.reset();  // listed after this one; must not be called any more
  };
  destroyed->onChange = [&] { calls += "d "; };
  last.onChange = [&] { calls += "l "; };
  selfDetaching.Attach(&flag);
  destroyed->Attach(&flag);
  last.Attach(&flag);

  flag.Set(true);
  EXPECT_EQ(calls, "s l ");
  EXPECT_EQ(selfDetaching.Source(), nullptr);
  // selfDetaching unlisted itself inside its change function, so no value was copied and it stays
  // false.
  EXPECT_FALSE(selfDetaching.Value()) << "detached before the copy was taken";
  EXPECT_TRUE(last.Value());

  calls.clear();
  flag.Set(false);
  EXPECT_EQ(calls, "l ");
}

TEST(ObservableFlag, ACallbackMayRegisterAnotherWithoutBeingBlocked) {
  ObservableFlag flag;
  int added = 0;
  flag.AddCallback([&] { flag.AddCallback([&] { ++added; }); });
  flag.Set(true);
  // A callback added during a notification is not called by that notification.
  EXPECT_EQ(added, 0) << "registered during this change, called from the next one";
  flag.Set(false);
  EXPECT_EQ(added, 1);
}

TEST(ObservableFlag, AThrowingChangeFunctionStopsThisNotification) {
  ObservableFlag flag;
  FlagObserver throwing, after;
  int afterCalls = 0, callbackCalls = 0;
  throwing.onChange = [] { throw std::runtime_error("boom"); };
  after.onChange = [&] { ++afterCalls; };
  throwing.Attach(&flag);
  after.Attach(&flag);
  flag.AddCallback([&] { ++callbackCalls; });

  // The value is already changed when the exception escapes, and the later observer and the
  // callback are skipped.
  EXPECT_THROW(flag.Set(true), std::runtime_error);
  EXPECT_TRUE(flag.Value());
  EXPECT_EQ(afterCalls, 0);
  EXPECT_EQ(callbackCalls, 0);
}

}  // namespace
}  // namespace tarsel
