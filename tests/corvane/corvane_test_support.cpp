/*
 * Binds the library once per process and builds what the tests share: contexts in self-deleting
 * handles, the embedded model bytes, and seeded random photos.
 */
#include "corvane_test_support.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/embedded_resources.h"
#include "test_support/test_environment.h"

namespace tarsel::test {

std::filesystem::path CorvaneLibraryPath() { return BinaryFolder() / "corvane" / "libcorvanecl.so"; }

const CorvaneFunctions& Corvane() {
  // The static local is initialised once, even when tests use it from several threads, so a failed
  // bind is reported only in the first test that calls this.
  static const CorvaneFunctions functions = [] {
    CorvaneFunctions bound;
    std::string error;
    if (!bound.Open(CorvaneLibraryPath(), error)) ADD_FAILURE() << "cannot bind the inference library: " << error;
    return bound;
  }();
  // Every later call still adds a failure, so each test that uses an unloaded library fails.
  if (functions.handle == nullptr) ADD_FAILURE() << "the inference library is not loaded";
  return functions;
}

std::span<const std::uint8_t> ModelBytes(int id) { return platform::FindEmbeddedResource(id); }

ContextHandle NewContext(const char* name) {
  ContextHandle context(Corvane().createContext(0, name));
  EXPECT_NE(context, nullptr) << Corvane().ErrorText(nullptr);
  return context;
}

ContextHandle ContextWithModel(int id) {
  // The instance name follows the model, so the Tarsel model gets "Tarsel" and any other model
  // "regression_facesize".
  ContextHandle context = NewContext(id == kTarselModel ? "Tarsel" : "regression_facesize");
  if (context == nullptr) return context;
  const auto bytes = ModelBytes(id);
  const bool loaded = Corvane().loadModel(context.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), "", "");
  EXPECT_TRUE(loaded) << Corvane().ErrorText(context.get());
  // When the load fails, the context still held here is deleted as the function returns, and the
  // caller gets null.
  return loaded ? std::move(context) : nullptr;
}

void Photo::Fill(int x0, int y0, int x1, int y1, const float* rgb) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) std::copy(rgb, rgb + 3, At(x, y));
  }
}

Photo RandomPhoto(int width, int height, int channels, unsigned seed) {
  Photo photo(width, height, channels);
  // The seed is fixed, so a given seed gives the same photo from run to run.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  for (float& v : photo.values) v = value(generator);
  return photo;
}

}  // namespace tarsel::test
