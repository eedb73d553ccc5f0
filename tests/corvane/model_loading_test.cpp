/*
 * Checks how loadModel refuses data it cannot run. Each bad input must return false and leave a
 * non-empty error text, while the model loaded earlier still predicts. A context with no model
 * must fail to predict with a fixed message, and both embedded models must load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_test_support.h"

namespace tarsel::test {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Data that is not a model the engine can run, each refused with a reason,
// and the model loaded before stays in service.
TEST(CorvaneModelLoading, DataThatIsNotAModelIsRefusedWithAReason) {
  const CorvaneFunctions& corvane = Corvane();
  const auto real = ModelBytes(kFaceSizeModel);
  std::vector<std::uint8_t> truncated(real.begin(), real.begin() + real.size() / 2);
  std::vector<std::uint8_t> corrupted(real.begin(), real.end());
  // XOR with 0x5A on every seventh byte from offset 40 leaves the first 40 bytes untouched and
  // damages the rest.
  for (std::size_t i = 40; i < corrupted.size(); i += 7) corrupted[i] ^= 0x5A;
  std::vector<std::uint8_t> noise(4096);
  // The noise comes from a fixed formula, so it is the same on every run.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  // Still well-formed ONNX, but with an operator that nobody knows.
  std::string renamed(real.begin(), real.end());
  const std::size_t sigmoid = renamed.find("Sigmoid");
  ASSERT_NE(sigmoid, std::string::npos);
  // The new name has the same length, so every length prefix in the encoding stays right and only
  // the operator becomes unknown.
  renamed.replace(sigmoid, 7, "Sigmoxd");

  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes("This is not a neural network, just a line of text.\n")},
      {"an image header", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR")},
      {"noise", noise},
      {"the first half of a model", truncated},
      {"a model with flipped bits", corrupted},
      {"a model with an unknown operator", Bytes(renamed)},
  };
  // Loaded once before the bad cases; every refusal below must leave this model usable.
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  Photo photo(256, 256, 3, 0.5f);
  for (const auto& bad : cases) {
    EXPECT_FALSE(corvane.loadModel(context.get(), bad.bytes.data(), static_cast<std::uint32_t>(bad.bytes.size()), "", ""))
        << bad.what;
    EXPECT_FALSE(corvane.ErrorText(context.get()).empty()) << bad.what;
    // Predicting after each refusal proves the earlier model is still in place.
    EXPECT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr)
        << bad.what << ": " << corvane.ErrorText(context.get());
  }
  // A null pointer with a non-zero size is refused too.
  EXPECT_FALSE(corvane.loadModel(context.get(), nullptr, 100, "", ""));
  EXPECT_FALSE(corvane.ErrorText(context.get()).empty());
}

TEST(CorvaneModelLoading, PredictingWithoutAModelFails) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(64, 64, 3, 1);
  CorvaneImage input = photo.Record(), result{};
  corvane.predictByTilesImageFloat(&result, context.get(), &input, 640, 448, 1, nullptr, nullptr);
  EXPECT_EQ(result.data, nullptr);
  // Both prediction calls must leave this exact text.
  EXPECT_EQ(corvane.ErrorText(context.get()), "No model is loaded.");
  EXPECT_EQ(corvane.predictFloat(context.get(), photo.values.data(), 64, 64, 3, false), nullptr);
  EXPECT_EQ(corvane.ErrorText(context.get()), "No model is loaded.");
}

// Both models load through the engine's ONNX importer.
TEST(CorvaneModelLoading, BothModelsLoad) {
  for (int id : {kTarselModel, kFaceSizeModel}) {
    ASSERT_FALSE(ModelBytes(id).empty()) << id;
    EXPECT_NE(ContextWithModel(id), nullptr) << id;
  }
}

}  // namespace
}  // namespace tarsel::test
