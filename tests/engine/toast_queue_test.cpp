#include "engine/toast_queue.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(queue.Snapshot().size(), 400u);
}

}  // namespace
}  // namespace tarsel
