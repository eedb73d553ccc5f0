#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "working_scale.h"

namespace tarsel::test {
namespace {

using corvane::InterleavedPixels;

constexpr float kUnchanged = 1.0f / 65536.0f;

float Clamp(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }
float AsFloat(float value) { return value; }
float AsFloat(std::uint8_t value) { return float(value) / 255.0f; }
float Spoilt(float) { return std::nanf(""); }
std::uint8_t Spoilt(std::uint8_t value) { return static_cast<std::uint8_t>(value ^ 0x80); }

struct Tap {
  std::int64_t first, second;
  float weight;
};

Tap TapOf(std::int64_t i, std::int64_t full, std::int64_t reduced) {
  const double position = (double(i) + 0.5) * (double(reduced) / double(full)) - 0.5;
  auto first = static_cast<std::int64_t>(std::floor(position));
  double weight = position - double(first);
  if (first < 0) first = 0, weight = 0.0;
  if (first >= reduced - 1) first = reduced - 1, weight = 0.0;
  return Tap{first, std::min(first + 1, reduced - 1), static_cast<float>(weight)};
}

// The bring-back pixel by pixel, as plainly as it is described: per reduced
// column the two reduced rows' sums over the changed values only, then the two
// columns' sums, with every sum taken in the same order as the library's.
template <typename Pixel>
std::vector<float> PlainBringBack(const std::vector<Pixel>& photo, int width, int height, int channels,
                                  const std::vector<Pixel>& reduced, const cv::Mat& output, int colour) {
  const int outputs = output.channels();
  std::vector<float> result(std::size_t(width) * height * outputs);
  auto columnSums = [&](const Tap& down, std::int64_t column, int c, float& weight, float& value, float& change) {
    weight = value = change = 0.0f;
    const std::int64_t rows[2] = {down.first, down.second};
    const float rowWeights[2] = {1.0f - down.weight, down.weight};
    for (int k = 0; k < 2; ++k) {
      const float out = output.ptr<float>(int(rows[k]))[column * outputs + c];
      if (c >= colour) {
        value += rowWeights[k] * out;
        continue;
      }
      const float difference = out - Clamp(AsFloat(reduced[(rows[k] * output.cols + column) * channels + c]));
      if (std::abs(difference) <= kUnchanged) continue;
      weight += rowWeights[k];
      value += rowWeights[k] * out;
      change += rowWeights[k] * difference;
    }
  };
  for (int y = 0; y < height; ++y) {
    const Tap down = TapOf(y, height, output.rows);
    for (int x = 0; x < width; ++x) {
      const Tap across = TapOf(x, width, output.cols);
      const float left = 1.0f - across.weight, right = across.weight;
      for (int c = 0; c < outputs; ++c) {
        float w1, v1, d1, w2, v2, d2;
        columnSums(down, across.first, c, w1, v1, d1);
        columnSums(down, across.second, c, w2, v2, d2);
        float& out = result[(std::size_t(y) * width + x) * outputs + c];
        if (c >= colour) {
          out = Clamp(left * v1 + right * v2);
          continue;
        }
        float kept = Clamp(AsFloat(photo[(std::size_t(y) * width + x) * channels + c]));
        const float weight = left * w1 + right * w2;
        if (weight > 0.0f) {
          const float level = (left * v1 + right * v2) / weight;
          const float change = left * d1 + right * d2;
          kept = change < 0.0f ? std::min(kept, level) : std::max(kept, level);
        }
        out = kept;
      }
    }
  }
  return result;
}

template <typename Pixel>
Pixel Random(std::mt19937& random) {
  if constexpr (std::is_same_v<Pixel, float>) return std::uniform_real_distribution<float>(-0.05f, 1.05f)(random);
  else return static_cast<Pixel>(std::uniform_int_distribution<int>(0, 255)(random));
}

// A network output over the reduced photo: darkened in one block, brightened
// in another, moved by less than the threshold in a third, as it was
// elsewhere; the extra channels a smooth map.
template <typename Pixel>
cv::Mat MadeOutput(const std::vector<Pixel>& reduced, int width, int height, int channels, int colour,
                   int outputs) {
  cv::Mat output(height, width, CV_32FC(outputs));
  for (int y = 0; y < height; ++y) {
    float* row = output.ptr<float>(y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < outputs; ++c) {
        float& out = row[x * outputs + c];
        if (c >= colour) {
          out = Clamp(float(x + 2 * y) / float(width + 2 * height));
          continue;
        }
        out = Clamp(AsFloat(reduced[(std::size_t(y) * width + x) * channels + c]));
        if (x < width / 3 && y < height / 2) out = Clamp(out - 0.2f - 0.01f * c);
        else if (x > width / 2 && y > height / 3 && c != 1) out = Clamp(out + 0.15f);
        else if (y > height * 3 / 4 && out > 0.01f) out -= kUnchanged / 2.0f;
      }
    }
  }
  return output;
}

template <typename Pixel>
void ExpectSameAsPlain(int width, int height, int channels, int outputs, int colour, int tileCount) {
  std::mt19937 random(static_cast<unsigned>(width * 31 + height + tileCount));
  std::vector<Pixel> photo(std::size_t(width) * height * channels);
  for (Pixel& value : photo) value = Random<Pixel>(random);
  // Flat patches too, where the reduction keeps the values exactly.
  for (int y = 0; y < height / 4; ++y)
    for (int x = width / 2; x < width; ++x)
      for (int c = 0; c < channels; ++c) photo[(std::size_t(y) * width + x) * channels + c] = photo[c];

  InterleavedPixels full{nullptr, nullptr, width, height, channels};
  if constexpr (std::is_same_v<Pixel, float>) full.floats = photo.data();
  else full.bytes = photo.data();
  const corvane::WorkingScale scale = corvane::ScaleFor(width, height, tileCount);
  cv::Mat reducedMat;
  corvane::ReducePhoto(full, scale, reducedMat);
  const InterleavedPixels reducedPixels = corvane::PixelsOf(reducedMat);
  const auto* first = reinterpret_cast<const Pixel*>(reducedMat.data);
  const std::vector<Pixel> reduced(first, first + reducedMat.total() * channels);
  cv::Mat output = MadeOutput(reduced, reducedMat.cols, reducedMat.rows, channels, colour, outputs);
  const cv::Mat untouchedOutput = output.clone();

  // Rows said to be read no more are spoilt at once (as rows given back to
  // the system would be): a value taken from one afterwards shows in the result.
  std::int64_t spoilt = 0;
  const auto spoil = [&](std::int64_t firstStillRead) {
    ASSERT_GE(firstStillRead, spoilt) << "rows said to be read no more are read again";
    ASSERT_LE(firstStillRead, reducedMat.rows);
    for (; spoilt < firstStillRead; ++spoilt) {
      const int row = static_cast<int>(spoilt);
      output.row(row).setTo(cv::Scalar::all(std::nan("")));
      Pixel* pixels = reducedMat.ptr<Pixel>(row);
      for (int i = 0; i < reducedMat.cols * channels; ++i) pixels[i] = Spoilt(pixels[i]);
    }
  };
  std::vector<float> result(std::size_t(width) * height * outputs, -1.0f);
  corvane::BringBack(full, reducedPixels, channels, output, result.data(), spoil);
  EXPECT_EQ(spoilt, reducedMat.rows) << "every reduced row is let go by the end";
  const std::vector<float> plain = PlainBringBack(photo, width, height, channels, reduced, untouchedOutput, colour);
  std::size_t kept = 0, moved = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(result[i], plain[i]) << "value " << i << " (pixel " << i / outputs << ", channel " << i % outputs << ")";
    const std::size_t pixel = i / outputs;
    const int c = static_cast<int>(i % outputs);
    if (c < colour) (result[i] == Clamp(AsFloat(photo[pixel * channels + c])) ? kept : moved)++;
  }
  // The fixture has both: regions the network left alone and regions it moved.
  if (colour > 0) {
    EXPECT_GT(kept, plain.size() / 20);
    EXPECT_GT(moved, plain.size() / 20);
  }
}

// The bring-back gives, value for value, the plain per-pixel sums: at several
// working scales, on float and byte photos, for the retouching network's 3 in
// and 4 out, for other channel counts, and for an output that is not the
// photo; on photos tall enough that the rows are split over threads.
TEST(CorvaneBringBack, EqualsThePlainPerPixelSums) {
  const struct {
    const char* what;
    int width, height, channels, outputs, colour, tileCount;
  } cases[] = {
      {"retouching, half scale", 61, 203, 3, 4, 3, 2},
      {"retouching, a third, odd sides", 97, 131, 3, 4, 3, 3},
      {"retouching, a fifth", 53, 300, 3, 4, 3, 5},
      {"one channel in, two out", 45, 160, 1, 2, 1, 2},
      {"output not the photo", 40, 120, 3, 2, 0, 3},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    {
      SCOPED_TRACE("floats");
      ExpectSameAsPlain<float>(test.width, test.height, test.channels, test.outputs, test.colour, test.tileCount);
    }
    {
      SCOPED_TRACE("bytes");
      ExpectSameAsPlain<std::uint8_t>(test.width, test.height, test.channels, test.outputs, test.colour,
                                      test.tileCount);
    }
  }
}

}  // namespace
}  // namespace tarsel::test
