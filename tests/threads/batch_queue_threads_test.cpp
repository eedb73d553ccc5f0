/*
 * Checks that JoinPreviewThread, called from the preview thread itself, throws
 * resource_deadlock_would_occur instead of joining itself, and still sets stopPreviews.
 */
#include <gtest/gtest.h>

#include <future>
#include <system_error>
#include <thread>

#include "batch/batch_queue.h"

namespace tarsel {
namespace {

TEST(BatchQueueThreads, JoiningThePreviewThreadFromItselfIsRefused) {
  BatchQueue queue{nullptr};
  std::promise<std::errc> outcome;
  std::promise<void> attached;
  queue.previewThread = std::thread([&] {
    // Waits until previewThread holds this thread, so the self-join check sees its own id.
    attached.get_future().wait();
    try {
      queue.JoinPreviewThread();
      // An empty errc marks that no exception was thrown.
      outcome.set_value(std::errc{});
    } catch (const std::system_error& error) {
      outcome.set_value(static_cast<std::errc>(error.code().value()));
    }
  });
  attached.set_value();
  EXPECT_EQ(outcome.get_future().get(), std::errc::resource_deadlock_would_occur);
  queue.previewThread.join();
  EXPECT_TRUE(queue.stopPreviews);
}

}  // namespace
}  // namespace tarsel
