#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "corvane_test_support.h"

namespace tarsel::test {
namespace {

// One pass of the network over the whole photo reflect-padded by `margin`,
// cropped back to the photo: what every tiling must reproduce. Planar, as the
// network writes it.
std::vector<float> WholePass(CorvaneContext ctx, const Photo& photo, int margin, int& channels) {
  const cv::Mat source(photo.height, photo.width, CV_32FC(photo.channels), const_cast<float*>(photo.values.data()));
  cv::Mat padded;
  cv::copyMakeBorder(source, padded, margin, margin, margin, margin, cv::BORDER_REFLECT_101);
  const float* output = Corvane().predictFloat(ctx, padded.ptr<float>(), padded.cols, padded.rows, photo.channels, false);
  EXPECT_NE(output, nullptr) << Corvane().ErrorText(ctx);
  if (output == nullptr) return {};
  channels = 4;
  std::vector<float> cropped(std::size_t(photo.width) * photo.height * channels);
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < photo.height; ++y) {
      for (int x = 0; x < photo.width; ++x) {
        cropped[(std::size_t(y) * photo.width + x) * channels + c] =
            output[(std::size_t(c) * padded.rows + y + margin) * padded.cols + x + margin];
      }
    }
  }
  return cropped;
}

CorvaneImage PredictByTiles(CorvaneContext ctx, Photo& photo, int tileSize, int tileStep, int tileCount,
                            CorvaneProgressCallback progress = nullptr, void* user = nullptr) {
  CorvaneImage input = photo.Record(), result{};
  Corvane().predictByTilesImageFloat(&result, ctx, &input, tileSize, tileStep, tileCount, progress, user);
  return result;
}

// At the photo's own scale (a tile count of 1), tiles of every layout give
// exactly what one pass over the padded photo gives: no seams, nothing
// shifted at the edges.
TEST(CorvaneTiledPrediction, TilesEqualOneWholePass) {
  const struct {
    const char* what;
    int width, height, channels, tileSize, tileStep, tileCount;
  } cases[] = {
      {"the program's request, photo in one tile", 301, 203, 3, 640, 448, 1},
      {"small fixed tiles, uneven last row and column", 173, 131, 3, 64, 32, -1},
      {"fixed tiles on a narrow strip", 29, 250, 3, 48, 16, -1},
      {"photo smaller than the margin", 5, 3, 3, 640, 448, 1},
      {"RGBA photo, alpha left out", 97, 61, 4, 60, 30, -1},
      {"odd overlap", 80, 70, 3, 55, 30, -1},
      {"the library's own layout, many tiles side by side", 1100, 900, 3, 640, 448, 1},
  };
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Photo photo = RandomPhoto(test.width, test.height, test.channels, 11);
    // Some skin and some shine, so both the alpha and the opening vary.
    photo.Fill(0, 0, test.width / 2, test.height / 2, kSkin);
    for (int y = 1; y < test.height / 2; y += 9) photo.Fill(y % (test.width / 2 + 1), y, y % (test.width / 2 + 1) + 2, y + 2, kShine);
    const CorvaneImage tiled = PredictByTiles(context.get(), photo, test.tileSize, test.tileStep, test.tileCount);
    ASSERT_NE(tiled.data, nullptr) << Corvane().ErrorText(context.get());
    ASSERT_EQ(tiled.width, test.width);
    ASSERT_EQ(tiled.height, test.height);
    ASSERT_EQ(tiled.channels, 4);
    std::vector<float> tiledValues(tiled.data, tiled.data + std::size_t(test.width) * test.height * 4);

    Photo rgb(test.width, test.height, 3);
    for (std::size_t i = 0; i < std::size_t(test.width) * test.height; ++i) {
      std::copy_n(&photo.values[i * test.channels], 3, &rgb.values[i * 3]);
    }
    int channels = 0;
    const std::vector<float> whole = WholePass(context.get(), rgb, (test.tileSize - test.tileStep) / 2, channels);
    ASSERT_EQ(whole.size(), tiledValues.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < whole.size(); ++i) largest = std::max(largest, std::abs(whole[i] - tiledValues[i]));
    EXPECT_LE(largest, 1e-5f);
  }
}

// At every scale, tiles of 48 pixels give what the library's own layout
// gives (here the whole reduced photo in one tile), and the result keeps the
// photo's size; the scales differ from one another.
TEST(CorvaneTiledPrediction, EveryScaleIsSeamless) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(403, 297, 3, 21);
  photo.Fill(0, 0, 250, 200, kSkin);
  for (int y = 3; y < 200; y += 17) photo.Fill(y % 230, y, y % 230 + 4, y + 4, kShine);
  std::vector<std::vector<float>> byScale;
  for (int count : {1, 2, 3, 5}) {
    SCOPED_TRACE(count);
    const CorvaneImage own = PredictByTiles(context.get(), photo, 640, 448, count);
    ASSERT_NE(own.data, nullptr) << Corvane().ErrorText(context.get());
    ASSERT_EQ(own.width, photo.width);
    ASSERT_EQ(own.height, photo.height);
    ASSERT_EQ(own.channels, 4);
    const std::vector<float> whole(own.data, own.data + std::size_t(photo.width) * photo.height * 4);
    const CorvaneImage tiled = PredictByTiles(context.get(), photo, 48, 16, -count);
    ASSERT_NE(tiled.data, nullptr) << Corvane().ErrorText(context.get());
    float largest = 0.0f;
    for (std::size_t i = 0; i < whole.size(); ++i) largest = std::max(largest, std::abs(whole[i] - tiled.data[i]));
    EXPECT_LE(largest, 1e-5f);
    for (const auto& other : byScale) EXPECT_NE(other, whole);
    byScale.push_back(whole);
  }
}

// The larger the count, the larger the details the network reaches, in the
// photo's pixels: a bright blot of 14 pixels is too wide for the network at
// the photo's scale and comes down at a third of it. Either way nothing gets
// brighter, and everything away from the blot, the skin along the edge of
// dark hair included, stays exactly as it was: no blur, no halo.
TEST(CorvaneTiledPrediction, CoarserScalesReachLargerDetails) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo(240, 240, 3);
  photo.Fill(0, 0, 240, 240, kSkin);
  const float hair[3] = {0.15f, 0.10f, 0.08f};
  photo.Fill(0, 151, 240, 240, hair);
  photo.Fill(60, 60, 74, 74, kShine);
  const float before = photo.At(67, 67)[1];
  auto retouch = [&](int count) {
    const CorvaneImage result = PredictByTiles(context.get(), photo, 640, 448, count);
    EXPECT_NE(result.data, nullptr) << Corvane().ErrorText(context.get());
    if (result.data == nullptr) return -1.0f;
    for (int y = 0; y < photo.height; ++y) {
      for (int x = 0; x < photo.width; ++x) {
        const float* out = result.data + (std::size_t(y) * photo.width + x) * 4;
        const bool away = std::max(std::abs(x - 67), std::abs(y - 67)) > 30;
        for (int c = 0; c < 3; ++c) {
          EXPECT_LE(out[c], photo.At(x, y)[c]) << count << ": " << x << ", " << y;
          if (away) {
            EXPECT_EQ(out[c], photo.At(x, y)[c]) << count << ": " << x << ", " << y;
          }
        }
      }
    }
    return result.data[(67 * 240 + 67) * 4 + 1];
  };
  EXPECT_EQ(retouch(1), before);
  EXPECT_LT(retouch(3), before - 0.2f);
}

struct ProgressLog {
  std::vector<float> percents;
  std::thread::id thread;
  bool sameThread = true;
  int stopAtCall = -1;  // answer true on this call (from 0) ...
  bool stopAtEnd = false;  // ... or on the call that says 100
};

bool RecordProgress(void* user, float percent) {
  auto* log = static_cast<ProgressLog*>(user);
  log->sameThread &= std::this_thread::get_id() == log->thread;
  log->percents.push_back(percent);
  return static_cast<int>(log->percents.size()) - 1 == log->stopAtCall || (log->stopAtEnd && percent == 100.0f);
}

// Tiles run side by side; the caller hears of them only on its own thread.
TEST(CorvaneTiledPrediction, ProgressRunsFromZeroToHundredOnTheCallingThread) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(200, 150, 3, 3);
  ProgressLog log{{}, std::this_thread::get_id()};
  // Fixed 64-pixel tiles with 42-pixel cores: 5 x 4 tiles.
  const CorvaneImage result = PredictByTiles(context.get(), photo, 64, 32, -1, RecordProgress, &log);
  ASSERT_NE(result.data, nullptr) << Corvane().ErrorText(context.get());
  EXPECT_TRUE(log.sameThread);
  ASSERT_GE(log.percents.size(), 3u);
  EXPECT_EQ(log.percents.front(), 0.0f);
  EXPECT_EQ(log.percents.back(), 100.0f);
  EXPECT_EQ(std::count(log.percents.begin(), log.percents.end(), 100.0f), 1);
  EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end()));
}

// A stop request ends the prediction with no image and no error: before the
// first tile, after it, and at the very end.
TEST(CorvaneTiledPrediction, StopRequestGivesNoImageAndNoError) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(200, 150, 3, 4);
  const struct {
    int stopAtCall;
    bool stopAtEnd;
  } stops[] = {{0, false}, {1, false}, {-1, true}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.stopAtCall);
    ProgressLog log{{}, std::this_thread::get_id(), true, stop.stopAtCall, stop.stopAtEnd};
    const CorvaneImage result = PredictByTiles(context.get(), photo, 64, 32, -1, RecordProgress, &log);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(result.height, 0);
    EXPECT_EQ(result.channels, 0);
    EXPECT_EQ(Corvane().ErrorText(context.get()), "");
    if (stop.stopAtCall >= 0) EXPECT_EQ(log.percents.size(), std::size_t(stop.stopAtCall + 1));
    else EXPECT_EQ(log.percents.back(), 100.0f);
  }
  // And the next prediction runs normally.
  EXPECT_NE(PredictByTiles(context.get(), photo, 64, 32, -1).data, nullptr);
}

TEST(CorvaneTiledPrediction, ResultHasThePhotosSizeFourChannelsAndValuesInRange) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  const struct {
    int width, height, channels;
  } sizes[] = {{1, 1, 3}, {2, 7, 3}, {640, 448, 3}, {1000, 3, 4}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Photo photo = RandomPhoto(size.width, size.height, size.channels, 5);
    // Values a careless caller might pass: out of range, not a number.
    photo.values[0] = 3.0f;
    if (photo.values.size() > 4) photo.values[4] = -2.0f;
    if (photo.values.size() > 8) photo.values[8] = std::nanf("");
    // At the photo's scale and at a third of it.
    for (int count : {1, 3}) {
      const CorvaneImage result = PredictByTiles(context.get(), photo, 640, 448, count);
      ASSERT_NE(result.data, nullptr) << Corvane().ErrorText(context.get());
      EXPECT_EQ(result.width, size.width);
      EXPECT_EQ(result.height, size.height);
      EXPECT_EQ(result.channels, 4);
      for (std::size_t i = 0; i < std::size_t(size.width) * size.height * 4; ++i) {
        ASSERT_TRUE(result.data[i] >= 0.0f && result.data[i] <= 1.0f) << count << ", " << i << ": " << result.data[i];
      }
    }
  }
}

TEST(CorvaneTiledPrediction, UnusableRequestsAreRefused) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(50, 40, 3, 6);
  Photo grey(50, 40, 1, 0.5f);
  const struct {
    const char* what;
    Photo* photo;
    int tileSize, tileStep, tileCount;
  } cases[] = {
      {"step 0", &photo, 640, 0, 1},
      {"size 0", &photo, 0, 0, 1},
      {"step above size", &photo, 100, 200, 1},
      {"negative size", &photo, -640, -448, 1},
      {"one channel for a colour network", &grey, 640, 448, 1},
  };
  for (const auto& bad : cases) {
    const CorvaneImage result = PredictByTiles(context.get(), *bad.photo, bad.tileSize, bad.tileStep, bad.tileCount);
    EXPECT_EQ(result.data, nullptr) << bad.what;
    EXPECT_FALSE(Corvane().ErrorText(context.get()).empty()) << bad.what;
  }
  CorvaneImage noData{50, 40, 3, nullptr}, result{};
  Corvane().predictByTilesImageFloat(&result, context.get(), &noData, 640, 448, 1, nullptr, nullptr);
  EXPECT_EQ(result.data, nullptr);
  EXPECT_FALSE(Corvane().ErrorText(context.get()).empty());
}

bool CountAndStop(void* user, float) {
  ++*static_cast<int*>(user);
  return true;
}

// Requests whose tiles would take gigabytes, or compute the photo many times
// over, are refused before any work: the progress callback is never called,
// and the error text says why.
TEST(CorvaneTiledPrediction, RequestsBeyondTheBudgetAreRefusedBeforeAnyWork) {
  ContextHandle tarsel = ContextWithModel(kTarselModel);
  // A network whose reach the library cannot tell keeps the caller's margin.
  ContextHandle faceSize = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(tarsel, nullptr);
  ASSERT_NE(faceSize, nullptr);
  Photo photo = RandomPhoto(3000, 2000, 3, 7);
  const struct {
    const char* what;
    CorvaneContext ctx;
    int tileSize, tileStep, tileCount;
    const char* reason;
  } cases[] = {
      {"tiles of 8190 with step 2", tarsel.get(), 8190, 2, -1, "memory"},
      {"one huge tile", tarsel.get(), 100000, 99000, -1, "memory"},
      {"tiles of 24 with step 2", tarsel.get(), 24, 2, -1, "times over"},
      {"tiles of one pixel", tarsel.get(), 1, 1, -1, "times over"},
      {"a margin of 4094 pixels", faceSize.get(), 8190, 2, 1, "memory"},
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request.what);
    int calls = 0;
    CorvaneImage input = photo.Record(), result{};
    Corvane().predictByTilesImageFloat(&result, request.ctx, &input, request.tileSize, request.tileStep,
                                       request.tileCount, CountAndStop, &calls);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_EQ(calls, 0);
    const std::string error = Corvane().ErrorText(request.ctx);
    EXPECT_NE(error.find(request.reason), std::string::npos) << error;
  }
}

// The result stays until the next prediction or until it is released; the
// next prediction of the same size may reuse its memory but rewrites all of it.
TEST(CorvaneTiledPrediction, ResultMemoryLastsUntilTheNextPrediction) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ContextHandle second = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(second, nullptr);
  Photo photo = RandomPhoto(120, 80, 3, 8);
  Photo other = RandomPhoto(120, 80, 3, 9);
  const CorvaneImage first = PredictByTiles(context.get(), photo, 640, 448, 1);
  ASSERT_NE(first.data, nullptr);
  const std::vector<float> kept(first.data, first.data + 120 * 80 * 4);

  const CorvaneImage elsewhere = PredictByTiles(second.get(), other, 64, 32, -1);
  ASSERT_NE(elsewhere.data, nullptr);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), first.data));

  const CorvaneImage again = PredictByTiles(context.get(), other, 64, 32, -1);
  ASSERT_NE(again.data, nullptr);
  EXPECT_TRUE(std::equal(again.data, again.data + 120 * 80 * 4, elsewhere.data));
  Corvane().deallocateImage(context.get());
  EXPECT_EQ(Corvane().ErrorText(context.get()), "");
}

// The byte and raw-float forms run the same tiled prediction.
TEST(CorvaneTiledPrediction, ByteAndRawFloatFormsAgreeWithTheImageForm) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  const int width = 90, height = 70;
  Photo photo = RandomPhoto(width, height, 3, 10);
  std::vector<std::uint8_t> bytes(photo.values.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(photo.values[i] * 255.0f);
    photo.values[i] = bytes[i] / 255.0f;
  }
  const CorvaneImage image = PredictByTiles(context.get(), photo, 64, 32, -1);
  ASSERT_NE(image.data, nullptr);
  const std::vector<float> expected(image.data, image.data + width * height * 4);

  const float* raw = corvane.predictByTilesFloat(context.get(), photo.values.data(), width, height, 3, 64, 32, -1,
                                                 nullptr, nullptr);
  ASSERT_NE(raw, nullptr) << corvane.ErrorText(context.get());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), raw));

  const std::uint8_t* asBytes =
      corvane.predictByTiles(context.get(), bytes.data(), width, height, 3, 64, 32, -1, nullptr, nullptr);
  ASSERT_NE(asBytes, nullptr) << corvane.ErrorText(context.get());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(asBytes[i], static_cast<std::uint8_t>(expected[i] * 255.0f)) << i;
  }
}

TEST(CorvaneTiledPrediction, MultiInputFormsCheckTheInputCount) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  Photo photo(256, 256, 3, 0.5f);
  const float* p = photo.values.data();
  EXPECT_EQ(corvane.predict2InputsFloat(context.get(), p, 256, 256, 3, p, 256, 256, 3), nullptr);
  EXPECT_EQ(corvane.ErrorText(context.get()), "The model has 1 input, not 2.");
  EXPECT_EQ(corvane.predict3InputsFloat(context.get(), p, 256, 256, 3, p, 256, 256, 3, p, 256, 256, 3), nullptr);
  EXPECT_EQ(corvane.ErrorText(context.get()), "The model has 1 input, not 3.");
}

// The program's two models, each in its own context, work side by side.
TEST(CorvaneTiledPrediction, TwoContextsWorkSideBySide) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle tarsel = ContextWithModel(kTarselModel);
  ContextHandle faceSize = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(tarsel, nullptr);
  ASSERT_NE(faceSize, nullptr);
  Photo photo = RandomPhoto(400, 300, 3, 12);
  Photo small(256, 256, 3, 0.5f);
  small.Fill(0, 0, 256, 100, kSkin);

  const CorvaneImage alone = PredictByTiles(tarsel.get(), photo, 128, 64, -1);
  ASSERT_NE(alone.data, nullptr);
  const std::vector<float> expected(alone.data, alone.data + 400 * 300 * 4);
  const float expectedSize = *corvane.predictFloat(faceSize.get(), small.values.data(), 256, 256, 3, false);

  bool tilesAgree = true, sizesAgree = true;
  std::thread measuring([&] {
    for (int i = 0; i < 20; ++i) {
      const float* size = corvane.predictFloat(faceSize.get(), small.values.data(), 256, 256, 3, false);
      sizesAgree &= size != nullptr && *size == expectedSize;
    }
  });
  for (int i = 0; i < 3; ++i) {
    const CorvaneImage result = PredictByTiles(tarsel.get(), photo, 128, 64, -1);
    tilesAgree &= result.data != nullptr && std::equal(expected.begin(), expected.end(), result.data);
  }
  measuring.join();
  EXPECT_TRUE(tilesAgree);
  EXPECT_TRUE(sizesAgree);
}

}  // namespace
}  // namespace tarsel::test
