#include "engine/toast_queue.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(ToastQueue, KeepsToastsInOrderWithTheirCreationTime) {
  PhotoEngine engine;
  const std::int64_t before = SteadyNowNs();
  engine.ShowToast(10000, kToastWarning, "text %s 100%", "");
  engine.ShowToast(4000, kToastError, "second", "Title %d");
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].kind, kToastWarning);
  EXPECT_EQ(toasts[0].durationMs, 10000);
  EXPECT_EQ(toasts[0].text, "text %s 100%");  // copied literally
  EXPECT_EQ(toasts[0].title, "");
  EXPECT_GE(toasts[0].createdAtNs, before);
  EXPECT_LE(toasts[0].createdAtNs, toasts[1].createdAtNs);
  EXPECT_EQ(toasts[1].title, "Title %d");
  engine.toasts.Clear();
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
}

TEST(ToastQueue, LongTextsAreCutWithoutSplittingACharacter) {
  ToastQueue queue;
  const std::string ascii(5000, 'a');
  // 4094 bytes, then a two-byte character across the limit.
  const std::string accented = std::string(4094, 'a') + "\xC3\xA9" + "tail";
  queue.Add(1, kToastPlain, ascii, accented);
  const Toast toast = queue.Snapshot().at(0);
  EXPECT_EQ(toast.text, std::string(4095, 'a'));
  EXPECT_EQ(toast.title, std::string(4094, 'a'));
  queue.Add(1, kToastPlain, std::string(4095, 'b'), "");
  EXPECT_EQ(queue.Snapshot().at(1).text.size(), 4095u);
}

TEST(ToastQueue, TakesToastsFromSeveralThreads) {
  ToastQueue queue;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < 100; ++i) queue.Add(i, kToastInfo, std::to_string(t), "");
    });
  for (auto& thread : threads) thread.join();
  // Each thread repeats its message: one toast per thread counts them all.
  const auto toasts = queue.Snapshot();
  ASSERT_EQ(toasts.size(), 4u);
  for (const Toast& toast : toasts) EXPECT_EQ(toast.count, 100) << toast.text;
}

// The same message while its toast is listed (30 failed opens of one file)
// is counted on that toast, which becomes the newest and stays its time from
// the repeat on; another kind, title or text is a toast of its own.
TEST(ToastQueue, ARepeatedMessageIsCountedOnItsToast) {
  ToastQueue queue;
  std::int64_t now = 1'000'000'000;
  queue.SetClock([&now] { return now; });
  queue.Add(36'000'000, kToastError, "a.jpg is not a photo", "Load Image Error");
  queue.Add(4000, kToastInfo, "Please restart", "");
  const std::uint64_t first = queue.Snapshot().at(0).id;

  // A short message repeated just before its end lives on for its new time.
  now += 3'900'000'000;
  queue.Add(1000, kToastInfo, "Please restart", "");
  EXPECT_EQ(queue.Snapshot().at(1).durationMs, 3900 + 1000);

  now += 1'100'000'000;  // 5 s after the first
  queue.Add(36'000'000, kToastError, "a.jpg is not a photo", "Load Image Error");
  queue.Add(36'000'000, kToastError, "a.jpg is not a photo", "Load Image Error");
  auto toasts = queue.Snapshot();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[1].id, first);  // moved to the end: the newest
  EXPECT_EQ(toasts[1].count, 3);
  EXPECT_EQ(toasts[1].createdAtNs, 1'000'000'000);  // not faded in again
  EXPECT_EQ(toasts[1].durationMs, 36'005'000);      // its whole time from the last repeat
  EXPECT_EQ(toasts[0].count, 2);

  // The longer time wins, and a ten-hour one repeated after a month stays
  // within an int.
  queue.Add(10, kToastError, "a.jpg is not a photo", "Load Image Error");
  EXPECT_EQ(queue.Snapshot().back().durationMs, 36'005'000);
  now += std::int64_t{30} * 24 * 3600 * 1'000'000'000;
  queue.Add(36'000'000, kToastError, "a.jpg is not a photo", "Load Image Error");
  EXPECT_EQ(queue.Snapshot().back().durationMs, std::numeric_limits<int>::max());

  const struct {
    int kind;
    const char* title;
    const char* text;
  } others[] = {{kToastWarning, "Load Image Error", "a.jpg is not a photo"},
                {kToastError, "Saving Image Error", "a.jpg is not a photo"},
                {kToastError, "Load Image Error", "b.jpg is not a photo"}};
  for (const auto& other : others) queue.Add(1000, other.kind, other.text, other.title);
  EXPECT_EQ(queue.Snapshot().size(), 5u);
}

}  // namespace
}  // namespace tarsel
