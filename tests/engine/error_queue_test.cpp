#include "engine/error_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(ErrorQueue, CollectsMessagesUnderTheFirstTitle) {
  ErrorQueue queue;
  queue.ReportError("Allocation Error", "first");
  queue.ReportError("Process Image Error", "second\n");  // already ends its line
  queue.ReportError("Other", "third");
  queue.ReportError("", "");
  EXPECT_TRUE(queue.ErrorPending());
  const ErrorQueue::Messages error = queue.Take();
  EXPECT_EQ(error.title, "Allocation Error");
  EXPECT_EQ(error.text, "first\nsecond\nthird\n");
  EXPECT_TRUE(error.error);
  EXPECT_FALSE(queue.ErrorPending());
  EXPECT_TRUE(queue.Take().text.empty());

  // An empty text sets the title when none was set, and raises nothing.
  queue.ReportError("Title only", "");
  EXPECT_FALSE(queue.ErrorPending());
  EXPECT_EQ(queue.Peek().title, "Title only");
  EXPECT_EQ(queue.Peek().title, "Title only");  // peeking leaves it queued
}

// One message reported again before the window took the queue is one line
// with its count.
TEST(ErrorQueue, ARepeatedMessageIsOneLineWithItsCount) {
  ErrorQueue queue;
  for (int i = 0; i < 3; ++i) queue.ReportError("Load Image Error", "a.jpg is not a photo");
  queue.ReportError("Load Image Error", "b.jpg is not a photo");
  queue.ReportWarning("Load Image Error", "a.jpg is not a photo");
  EXPECT_EQ(queue.Take().text, "a.jpg is not a photo (\u00d74)\nb.jpg is not a photo");
  queue.ReportError("Load Image Error", "a.jpg is not a photo");
  EXPECT_EQ(queue.Take().text, "a.jpg is not a photo");  // counted afresh after a take
}

// A warning is shown with the errors but never raises the flag that ends a
// batch; the messages count as an error once one of them is.
TEST(ErrorQueue, WarningsRaiseNoErrorUntilAnErrorJoinsThem) {
  ErrorQueue queue;
  queue.ReportWarning("Saving Image Error", "Failed to store metadata into image");
  EXPECT_FALSE(queue.ErrorPending());
  EXPECT_FALSE(queue.Peek().error);
  EXPECT_EQ(queue.Peek().text, "Failed to store metadata into image");

  queue.Report("Load Image Error", "missing", true);
  EXPECT_TRUE(queue.ErrorPending());
  const ErrorQueue::Messages both = queue.Take();
  EXPECT_TRUE(both.error);
  EXPECT_EQ(both.title, "Saving Image Error");
  EXPECT_EQ(both.text, "Failed to store metadata into image\nmissing");
}

// The callback (the engine's request for a frame) runs after the lock is
// given back: one that looks at the queue must not lock up the reporter.
TEST(ErrorQueue, TheReportCallbackMayReadTheQueue) {
  std::vector<std::string> seen;
  ErrorQueue* self = nullptr;
  ErrorQueue queue([&] { seen.push_back(self->Peek().text); });
  self = &queue;
  queue.ReportError("T", "one");
  queue.ReportWarning("T", "two");
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "one\ntwo"}));
}

TEST(ErrorQueue, TakesReportsFromManyThreads) {
  ErrorQueue queue;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < 200; ++i) queue.ReportError("T", std::string(1, 'm').append(std::to_string(t * 1000 + i)));
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string text = queue.Take().text;
  EXPECT_EQ(std::count(text.begin(), text.end(), 'm'), 800);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 799);
}

// The engine's ReportError reports into its queue (redraw_request_test: and asks
// the window for a frame).
TEST(ErrorQueue, TheEngineReportsIntoItsQueue) {
  PhotoEngine engine;
  engine.ReportError("Allocation Error", "first");
  engine.ReportError("Process Image Error", "second");
  EXPECT_TRUE(engine.errorQueue.ErrorPending());
  const ErrorQueue::Messages error = engine.errorQueue.Take();
  EXPECT_EQ(error.title, "Allocation Error");
  EXPECT_EQ(error.text, "first\nsecond");
}

}  // namespace
}  // namespace tarsel
