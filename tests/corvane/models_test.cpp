#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "test_support/child_process.h"
#include "corvane_test_support.h"
#include "test_support/test_environment.h"

namespace tarsel::test {
namespace {

const std::filesystem::path kSourceFolder = TARSEL_SOURCE_DIR;

// The committed models are exactly what the script writes, and exactly what
// the program embeds.
TEST(CorvaneModels, TheScriptReproducesTheCommittedModels) {
  ScratchFolder folder("models");
  const ChildResult run =
      RunChild({"/usr/bin/python3", (kSourceFolder / "tools" / "make_models.py").string(), folder.path().string()});
  ASSERT_EQ(run.exitCode, 0) << "the model script failed (needs python3-onnx and python3-numpy)";
  const struct {
    const char* file;
    int id;
  } models[] = {{"tarsel.onnx", kTarselModel}, {"regression_facesize.onnx", kFaceSizeModel}};
  for (const auto& model : models) {
    const std::string written = ReadFile(folder / model.file);
    ASSERT_FALSE(written.empty()) << model.file;
    EXPECT_EQ(written, ReadFile(kSourceFolder / "resources" / "models" / model.file)) << model.file;
    const auto embedded = ModelBytes(model.id);
    EXPECT_EQ(written, std::string(embedded.begin(), embedded.end())) << model.file;
  }
}

const float* PixelOf(const CorvaneImage& image, int x, int y) {
  return image.data + (std::size_t(y) * image.width + x) * image.channels;
}

// On a skin patch with small highlights, next to a blue background and a
// large white area: the highlights come down to the skin, the alpha marks the
// skin only, and nothing gets brighter.
TEST(CorvaneModels, TarselPullsSmallHighlightsDownOnSkinOnly) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo(240, 160, 3);
  photo.Fill(0, 0, 240, 160, kSky);
  photo.Fill(0, 0, 120, 160, kSkin);
  photo.Fill(160, 40, 220, 120, kShine);          // large: a white shirt, not a highlight
  const int specks[][2] = {{30, 30}, {60, 80}, {90, 130}};
  for (const auto& speck : specks) photo.Fill(speck[0], speck[1], speck[0] + 3, speck[1] + 3, kShine);
  photo.Fill(180, 10, 183, 13, kShine);           // a speck in the sky

  CorvaneImage input = photo.Record(), result{};
  Corvane().predictByTilesImageFloat(&result, context.get(), &input, 640, 448, 1, nullptr, nullptr);
  ASSERT_NE(result.data, nullptr) << Corvane().ErrorText(context.get());

  for (const auto& speck : specks) {
    const float* out = PixelOf(result, speck[0] + 1, speck[1] + 1);
    // Down to the skin around it, give or take the model's small margin above the local level.
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(out[c], kSkin[c]) << "speck at " << speck[0] << ", channel " << c;
      EXPECT_LE(out[c], kSkin[c] + 0.03f) << "speck at " << speck[0] << ", channel " << c;
    }
    EXPECT_GT(out[3], 0.95f) << "speck at " << speck[0];
  }
  const float* skin = PixelOf(result, 20, 150);
  EXPECT_GT(skin[3], 0.95f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(skin[c], kSkin[c]);
  const float* shirt = PixelOf(result, 190, 80);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(shirt[c], kShine[c]);
  EXPECT_LT(PixelOf(result, 150, 20)[3], 0.05f);  // sky
  EXPECT_LT(PixelOf(result, 181, 11)[3], 0.05f);  // the speck in the sky is no skin

  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_LE(PixelOf(result, x, y)[c], photo.At(x, y)[c]) << x << ", " << y;
    }
  }
}

// JPEG leaves thin darker ripples around a bright speck. Pulling the speck
// down must not spread their darkness over the skin between and around them.
TEST(CorvaneModels, TarselLeavesTheSkinAroundARippledSpeckAsItIs) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo(64, 64, 3);
  photo.Fill(0, 0, 64, 64, kSkin);
  const float ripple[3] = {kSkin[0] - 0.08f, kSkin[1] - 0.08f, kSkin[2] - 0.08f};
  auto distance = [](int x, int y) { return std::max(std::abs(x - 32), std::abs(y - 32)); };
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (distance(x, y) == 3) photo.Fill(x, y, x + 1, y + 1, ripple);
    }
  }
  photo.Fill(31, 31, 34, 34, kShine);

  CorvaneImage input = photo.Record(), result{};
  Corvane().predictByTilesImageFloat(&result, context.get(), &input, 640, 448, 1, nullptr, nullptr);
  ASSERT_NE(result.data, nullptr) << Corvane().ErrorText(context.get());
  EXPECT_LT(PixelOf(result, 32, 32)[0], kShine[0] - 0.1f);  // the speck comes down
  for (int y = 22; y < 43; ++y) {
    for (int x = 22; x < 43; ++x) {
      if (distance(x, y) <= 1 || distance(x, y) == 3) continue;  // speck and ripple
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(PixelOf(result, x, y)[c], kSkin[c], 0.01f) << x << ", " << y << ", " << c;
    }
  }
}

TEST(CorvaneModels, TarselNeverBrightensAnyPhoto) {
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  for (unsigned seed : {1u, 2u, 3u}) {
    Photo photo = RandomPhoto(300, 200, 3, seed);
    CorvaneImage input = photo.Record(), result{};
    Corvane().predictByTilesImageFloat(&result, context.get(), &input, 640, 448, 2, nullptr, nullptr);
    ASSERT_NE(result.data, nullptr);
    for (std::size_t i = 0; i < std::size_t(photo.width) * photo.height; ++i) {
      for (int c = 0; c < 3; ++c) ASSERT_LE(result.data[i * 4 + c], photo.values[i * 3 + c]) << seed << ": " << i;
    }
  }
}

float FaceSize(CorvaneContext ctx, const Photo& photo) {
  const float* answer = Corvane().predictFloat(ctx, photo.values.data(), photo.width, photo.height, 3, false);
  EXPECT_NE(answer, nullptr) << Corvane().ErrorText(ctx);
  return answer != nullptr ? *answer : NAN;
}

// A 256 x 256 photo whose top `percent` % of rows are skin, the rest `background`.
Photo SkinShare(int percent, const float* background) {
  Photo photo(256, 256, 3);
  photo.Fill(0, 0, 256, 256, background);
  photo.Fill(0, 0, 256, 256 * percent / 100, kSkin);
  return photo;
}

// The program's classes: above 0.25 close-up, above 0.14 half-length, else full-length.
TEST(CorvaneModels, FaceSizeFallsInTheBandOfItsSkinShare) {
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  for (const float* background : {kSky, kGrey, kFoliage}) {
    const float none = FaceSize(context.get(), SkinShare(0, background));
    EXPECT_NEAR(none, 0.05f, 0.01f);
    for (int percent : {12, 15, 19}) {
      const float some = FaceSize(context.get(), SkinShare(percent, background));
      EXPECT_GT(some, 0.14f) << percent;
      EXPECT_LE(some, 0.25f) << percent;
    }
    for (int percent : {30, 50, 100}) EXPECT_GT(FaceSize(context.get(), SkinShare(percent, background)), 0.25f) << percent;

    float previous = -1.0f;
    for (int percent = 0; percent <= 100; percent += 5) {
      const float size = FaceSize(context.get(), SkinShare(percent, background));
      EXPECT_GT(size, previous) << percent;
      previous = size;
    }
  }
}

}  // namespace
}  // namespace tarsel::test
