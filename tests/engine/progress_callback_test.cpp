/*
 * Tests ProgressCallback(engine, percent), where true asks the library to abort and false lets it
 * go on. Without an engine it returns false. Otherwise it stores PredictionProgress(percent) in
 * engine.progress and passes a percentage to the host callback with the engine itself. A cancel
 * request aborts once and is then cleared, and some run states abort every call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(ProgressCallback, StoresProgressAndScalesItForTheHost) {
  EXPECT_FALSE(ProgressCallback(nullptr, 50.0f));

  PhotoEngine engine;
  std::vector<float> heard;
  engine.hostProgressCallback.Set([&](PhotoEngine* e, float percent) {
    EXPECT_EQ(e, &engine);
    heard.push_back(percent);
  });
  for (float percent : {0.0f, 50.0f, 100.0f}) EXPECT_FALSE(ProgressCallback(&engine, percent));
  EXPECT_FLOAT_EQ(engine.progress, PredictionProgress(100.0f));
  ASSERT_EQ(heard.size(), 3u);
  // The host hears 0 as 1, 50 as 50, and 100 as 99.
  EXPECT_FLOAT_EQ(heard[0], 1.0f);
  EXPECT_FLOAT_EQ(heard[1], 50.0f);
  EXPECT_FLOAT_EQ(heard[2], 99.0f);
}

TEST(ProgressCallback, AbortsOnCancelOnceAndInEveryStateButRunningOrApplying) {
  PhotoEngine engine;
  engine.predictor.cancelRequested = true;
  EXPECT_TRUE(ProgressCallback(&engine, 10.0f));
  EXPECT_FALSE(engine.predictor.cancelRequested);
  EXPECT_FALSE(ProgressCallback(&engine, 20.0f));

  const struct {
    RunState state;
    bool aborts;
  } cases[] = {{kRunNormal, false},     {kRunFatalError, true},       {kRunStopped, true},
               {kRunStopping, true},    {kRunApplyFinished, false},   {kRunApplyWhileBusy, false}};
  for (const auto& c : cases) {
    engine.runState = c.state;
    EXPECT_EQ(ProgressCallback(&engine, 30.0f), c.aborts) << c.state;
  }
}

}  // namespace
}  // namespace tarsel
