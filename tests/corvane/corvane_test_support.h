// Shared helpers of the inference library's tests: the library bound once per
// test process, contexts that clean up after themselves, the embedded models
// and small synthetic photos.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "corvane_functions.h"

namespace tarsel::test {

inline constexpr int kTarselModel = 120;
inline constexpr int kFaceSizeModel = 124;

// The library in bin/corvane/, bound once per process; a test that finds it
// incomplete fails.
const CorvaneFunctions& Corvane();
std::filesystem::path CorvaneLibraryPath();

// The model bytes that the program embeds as resource `id`.
std::span<const std::uint8_t> ModelBytes(int id);

struct ContextDeleter {
  void operator()(CorvaneContextData* ctx) const { Corvane().deleteContext(ctx); }
};
using ContextHandle = std::unique_ptr<CorvaneContextData, ContextDeleter>;

// A context on the first device, or null (the test has failed then).
ContextHandle NewContext(const char* name = "test");
// A context with the embedded model `id` loaded.
ContextHandle ContextWithModel(int id);

// An interleaved float photo.
struct Photo {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<float> values;

  Photo(int w, int h, int c, float fill = 0.0f) : width(w), height(h), channels(c), values(std::size_t(w) * h * c, fill) {}
  float* At(int x, int y) { return &values[(std::size_t(y) * width + x) * channels]; }
  const float* At(int x, int y) const { return &values[(std::size_t(y) * width + x) * channels]; }
  // Sets R, G, B of columns x0..x1-1 in rows y0..y1-1.
  void Fill(int x0, int y0, int x1, int y1, const float* rgb);
  CorvaneImage Record() { return CorvaneImage{width, height, channels, values.data()}; }
};

// Values spread evenly over 0..1, the same for the same seed.
Photo RandomPhoto(int width, int height, int channels, unsigned seed);

// Colours the tests use: a light skin tone, a highlight on it, and backgrounds
// with no skin.
inline constexpr float kSkin[3] = {0.85f, 0.62f, 0.50f};
inline constexpr float kShine[3] = {1.0f, 0.97f, 0.95f};
inline constexpr float kSky[3] = {0.35f, 0.55f, 0.85f};
inline constexpr float kGrey[3] = {0.5f, 0.5f, 0.5f};
inline constexpr float kFoliage[3] = {0.20f, 0.45f, 0.15f};

}  // namespace tarsel::test
