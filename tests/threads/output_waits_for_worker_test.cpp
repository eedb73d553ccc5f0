// An output request made while the worker writes the result waits for the
// worker's pass instead of copying a half-written result.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/photo_engine.h"
#include "test_support/engine_photo.h"
#include "test_support/gate.h"

namespace tarsel {
namespace {

class HalfwayEngine : public PhotoEngine {
 public:
  HalfwayEngine() {
    standalone = true;
    test::GivePhotoWithResult(*this, 64, 64);
  }
  ~HalfwayEngine() override { StopProcessingThread(false); }

  // The worker's pass writes the result in two halves: the second once the
  // output request waits for the pass (its stop holds the worker's lock to
  // join it). The output request's own step (force false) has nothing to do.
  bool UpdateImage(bool, HostProgressCallback, bool force) override {
    if (!force) return true;
    resultComposed = false;
    Write(0.25f);
    halfway.ArriveAndWait();
    requestWaited = test::WaitUntilHeldElsewhere(workerMutex);
    Write(0.75f);
    resultComposed = true;
    return true;
  }
  void Write(float value) {
    for (std::int64_t i = 0; i < resultImage->ValueCount(); ++i) resultImage->data[i] = value;
  }
  test::Gate halfway;
  std::atomic<bool> requestWaited{false};
};

TEST(OutputRequests, WaitForTheRunningWorker) {
  HalfwayEngine engine;
  engine.StartProcessingThread(true);
  ASSERT_TRUE(engine.halfway.WaitForArrivals(1));
  engine.halfway.Open();  // the start has let go of the worker's lock
  SharedImage output;
  ASSERT_TRUE(engine.GetOutputImage(output, nullptr));
  EXPECT_TRUE(engine.requestWaited);
  EXPECT_EQ(engine.busyCounter, 0);
  for (std::int64_t i = 0; i < output->PixelCount(); ++i) {
    ASSERT_EQ(output->data[4 * i], 0.75f) << i;
    ASSERT_EQ(output->data[4 * i + 3], 1.0f) << i;
  }
}

}  // namespace
}  // namespace tarsel
