#include "working_scale.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace corvane {

namespace {

// A change smaller than this (far below one 16-bit level) counts as none, so
// that rounding in a network does not count as retouching.
constexpr float kUnchanged = 1.0f / 65536.0f;

// The two reduced pixels that a photo pixel lies between along one axis, and
// the weight of the second, as bilinear enlargement places them.
struct Taps {
  std::int64_t first = 0;
  std::int64_t second = 0;
  float weight = 0.0f;
};

std::vector<Taps> TapsAlong(std::int64_t full, std::int64_t reduced) {
  std::vector<Taps> taps(static_cast<std::size_t>(full));
  const double ratio = double(reduced) / double(full);
  for (std::int64_t i = 0; i < full; ++i) {
    const double position = (double(i) + 0.5) * ratio - 0.5;
    auto first = static_cast<std::int64_t>(std::floor(position));
    double weight = position - double(first);
    if (first < 0) {
      first = 0;
      weight = 0.0;
    }
    if (first >= reduced - 1) {
      first = reduced - 1;
      weight = 0.0;
    }
    taps[i] = Taps{first, std::min(first + 1, reduced - 1), static_cast<float>(weight)};
  }
  return taps;
}

// The terms that one reduced row adds to the bilinear sums, per reduced column
// and output channel: for the colour channels, 1 or 0 (whether the network
// changed the value), the changed value and its change, each 0 where it left
// the value as it was; for the other channels only the value. Each reduced
// row is read by several photo rows, so its terms are made once, with the
// comparisons and branches, and the photo rows only mix two rows of them.
struct RowTerms {
  std::int64_t row = -1;  // the reduced row they are of; -1: none yet
  std::vector<float> changed, values, changes;
};

// kColour and kOutput as for BringBackRows.
template <typename Pixel, int kColour, int kOutput>
void MakeRowTerms(std::int64_t row, const cv::Mat& output, int outputChannels, const Pixel* reducedPixels,
                  const InterleavedPixels& reduced, int colour, RowTerms& terms) {
  if constexpr (kOutput != 0) outputChannels = kOutput;
  if constexpr (kColour != 0) colour = kColour;
  const std::size_t count = static_cast<std::size_t>(reduced.width) * outputChannels;
  terms.changed.resize(count);
  terms.values.resize(count);
  terms.changes.resize(count);
  const float* out = output.ptr<float>(static_cast<int>(row));
  const Pixel* before = reducedPixels + row * reduced.width * reduced.channels;
  for (std::int64_t x = 0; x < reduced.width; ++x, out += outputChannels, before += reduced.channels) {
    const std::size_t at = static_cast<std::size_t>(x) * outputChannels;
    for (int c = 0; c < colour; ++c) {
      const float difference = out[c] - Clamp01(ToFloat(before[c]));
      const bool moved = !(std::abs(difference) <= kUnchanged);
      terms.changed[at + c] = moved ? 1.0f : 0.0f;
      terms.values[at + c] = moved ? out[c] : 0.0f;
      terms.changes[at + c] = moved ? difference : 0.0f;
    }
    for (int c = colour; c < outputChannels; ++c) {
      terms.changed[at + c] = 0.0f;
      terms.values[at + c] = out[c];
      terms.changes[at + c] = 0.0f;
    }
  }
  terms.row = row;
}

// The terms of reduced row `row` from one of the two slots, made in the slot
// that `keep` (the other row of the pair) does not hold when neither has them.
template <typename Pixel, int kColour, int kOutput>
const RowTerms& TermsOf(std::int64_t row, std::int64_t keep, RowTerms (&slots)[2], const cv::Mat& output,
                        int outputChannels, const Pixel* reducedPixels, const InterleavedPixels& reduced,
                        int colour) {
  for (RowTerms& slot : slots)
    if (slot.row == row) return slot;
  RowTerms& free = slots[0].row == keep && keep != row ? slots[1] : slots[0];
  MakeRowTerms<Pixel, kColour, kOutput>(row, output, outputChannels, reducedPixels, reduced, colour, free);
  return free;
}

// above * upper + below * lower, element by element, into `mixed`.
void Mix(const float* __restrict upper, const float* __restrict lower, float above, float below, std::size_t count,
         float* __restrict mixed) {
  for (std::size_t i = 0; i < count; ++i) mixed[i] = above * upper[i] + below * lower[i];
}

// Photo rows per stripe of the bring-back: few enough that the stripes the
// threads are on hold only a few reduced rows back from being let go, enough
// that a stripe mixes reduced rows it has already prepared.
constexpr std::int64_t kStripeRows = 16;

// Stripes handed out from the top, one at a time, to whichever thread is
// free, and the first row of the photo above which every stripe is done. A
// stripe is handed out only a few stripes below the first one not done, so a
// thread that the system holds up holds back no more than those.
class StripesFromTheTop {
 public:
  StripesFromTheTop(std::int64_t height, int threads)
      : height_(height), ahead_(threads + 2), done_(static_cast<std::size_t>(Count())) {}

  std::int64_t Count() const { return (height_ + kStripeRows - 1) / kStripeRows; }
  // The next stripe's rows; empty when none is left or the work was given up.
  cv::Range Next() {
    const std::int64_t stripe = next_.fetch_add(1);
    if (stripe >= Count()) return cv::Range(0, 0);
    std::unique_lock guard(lock_);
    moved_.wait(guard, [&] { return givenUp_ || stripe < prefix_ + ahead_; });
    if (givenUp_) return cv::Range(0, 0);
    return cv::Range(static_cast<int>(stripe * kStripeRows),
                     static_cast<int>(std::min(height_, (stripe + 1) * kStripeRows)));
  }
  // Stripe `rows` is done; `rowsAboveDone` learns, one call at a time, each
  // new row above which all are (the height when all are).
  template <typename RowsAboveDone>
  void Done(const cv::Range& rows, const RowsAboveDone& rowsAboveDone) {
    std::lock_guard guard(lock_);
    done_[static_cast<std::size_t>(rows.start / kStripeRows)] = 1;
    const std::int64_t before = prefix_;
    while (prefix_ < Count() && done_[static_cast<std::size_t>(prefix_)]) ++prefix_;
    if (prefix_ == before) return;
    rowsAboveDone(std::min(height_, prefix_ * kStripeRows));
    moved_.notify_all();
  }
  // A thread failed in a stripe that will never be done: no thread waits for it.
  void GiveUp() {
    std::lock_guard guard(lock_);
    givenUp_ = true;
    moved_.notify_all();
  }

 private:
  const std::int64_t height_;
  const std::int64_t ahead_;  // stripes handed out at most from the first not done
  std::atomic<std::int64_t> next_{0};
  std::mutex lock_;
  std::condition_variable moved_;
  std::vector<char> done_;
  std::int64_t prefix_ = 0;  // stripes done from the top
  bool givenUp_ = false;
};

// Four floats side by side, one per output channel of the retouching network.
using Lanes = float __attribute__((vector_size(16)));

Lanes LoadLanes(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

// One photo pixel of the retouching network (3 colours and alpha) from the
// two reduced columns' sums, all four channels at once: the same operations,
// value for value, as the per-channel loop of BringBackRows, without branches
// on the values (which follow the picture's content and so defeat
// prediction). Where the network changed nothing nearby the weight is 0 and
// the photo stays as it is.
template <typename Pixel>
void BringBackPixel(const Pixel* own, const float* firstWeights, const float* firstValues,
                    const float* firstChanges, const float* secondWeights, const float* secondValues,
                    const float* secondChanges, float left, float right, float* out) {
  const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
  const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
  const Lanes weight = left * LoadLanes(firstWeights) + right * LoadLanes(secondWeights);
  const Lanes value = left * LoadLanes(firstValues) + right * LoadLanes(secondValues);
  const Lanes change = left * LoadLanes(firstChanges) + right * LoadLanes(secondChanges);
  const Lanes kept = {Clamp01(ToFloat(own[0])), Clamp01(ToFloat(own[1])), Clamp01(ToFloat(own[2])), 0.0f};
  const auto held = weight > zero;
  const Lanes level = value / (held ? weight : one);
  const Lanes darker = level < kept ? level : kept;   // std::min(kept, level)
  const Lanes brighter = kept < level ? level : kept;  // std::max(kept, level)
  const Lanes colours = held ? (change < zero ? darker : brighter) : kept;
  out[0] = colours[0];
  out[1] = colours[1];
  out[2] = colours[2];
  out[3] = Clamp01(value[3]);
}

// The bilinear sums over the changed reduced pixels are separable: each row
// of the photo first combines its two reduced rows (a short row at the reduced
// width), then every photo pixel combines two columns of that.
// kColour and kOutput, when not 0, are the colour and output channel counts
// known when compiling (the retouching network's 3 and 4), which lets the
// compiler unroll the per-pixel loops of this full-resolution pass.
template <typename Pixel, int kColour, int kOutput>
void BringBackRows(const Pixel* photoPixels, const InterleavedPixels& photo, const Pixel* reducedPixels,
                   const InterleavedPixels& reduced, int photoChannels, const cv::Mat& output, float* result,
                   const ReducedRowsRead& rowsRead) {
  const int outputChannels = kOutput != 0 ? kOutput : output.channels();
  // Output channels that stand for the photo's own, when the network returns the photo.
  const int colour = kColour != 0 ? kColour : (outputChannels >= photoChannels ? photoChannels : 0);
  const std::vector<Taps> columns = TapsAlong(photo.width, reduced.width);
  const std::vector<Taps> rows = TapsAlong(photo.height, reduced.height);
  const std::size_t reducedWidth = static_cast<std::size_t>(reduced.width);
  // The stripes go from the top, so the reduced rows that no row left to do
  // reads can be let go while the photo-sized result fills.
  const int threads = std::max(cv::getNumThreads(), 1);
  StripesFromTheTop stripes(photo.height, threads);
  const auto rowsAboveDone = [&](std::int64_t row) {
    // A row's taps never lie above those of the rows before it.
    if (rowsRead) rowsRead(row < photo.height ? rows[static_cast<std::size_t>(row)].first : reduced.height);
  };
  // Per reduced column and channel: the weight of the changed values, their
  // weighted sum and their weighted change; or the plain weighted sum. One
  // set per thread, reused from row to row.
  struct RowSums {
    explicit RowSums(std::size_t count) : weights(count), values(count), changes(count) {}
    std::vector<float> weights, values, changes;
    RowTerms slots[2];
  };
  const auto bringBackRow = [&](int y, RowSums& sums) {
    std::vector<float>& weights = sums.weights;
    std::vector<float>& values = sums.values;
    std::vector<float>& changes = sums.changes;
    RowTerms (&slots)[2] = sums.slots;
    const Taps& down = rows[y];
    const RowTerms& upper =
        TermsOf<Pixel, kColour, kOutput>(down.first, down.second, slots, output, outputChannels, reducedPixels,
                                         reduced, colour);
    const RowTerms& lower =
        TermsOf<Pixel, kColour, kOutput>(down.second, down.first, slots, output, outputChannels, reducedPixels,
                                         reduced, colour);
    const float above = 1.0f - down.weight, below = down.weight;
    // A term of 0 adds exactly nothing: the sums are those of adding only
    // the changed values, in the same order.
    Mix(upper.changed.data(), lower.changed.data(), above, below, weights.size(), weights.data());
    Mix(upper.values.data(), lower.values.data(), above, below, values.size(), values.data());
    Mix(upper.changes.data(), lower.changes.data(), above, below, changes.size(), changes.data());
    const Pixel* own = photoPixels + std::int64_t{y} * photo.width * photo.channels;
    float* out = result + std::int64_t{y} * photo.width * outputChannels;
    for (std::int64_t x = 0; x < photo.width; ++x, own += photo.channels, out += outputChannels) {
      const Taps& across = columns[x];
      const std::size_t first = static_cast<std::size_t>(across.first) * outputChannels;
      const std::size_t second = static_cast<std::size_t>(across.second) * outputChannels;
      const float left = 1.0f - across.weight, right = across.weight;
      if constexpr (kColour == 3 && kOutput == 4) {
        BringBackPixel(own, &weights[first], &values[first], &changes[first], &weights[second], &values[second],
                       &changes[second], left, right, out);
      } else {
        // As BringBackPixel does, channel by channel.
        for (int c = 0; c < colour; ++c) {
          const float kept = Clamp01(ToFloat(own[c]));
          const float weight = left * weights[first + c] + right * weights[second + c];
          const bool held = weight > 0.0f;
          const float level = (left * values[first + c] + right * values[second + c]) / (held ? weight : 1.0f);
          const float change = left * changes[first + c] + right * changes[second + c];
          const float bound = change < 0.0f ? std::min(kept, level) : std::max(kept, level);
          out[c] = held ? bound : kept;
        }
        for (int c = colour; c < outputChannels; ++c) {
          out[c] = Clamp01(left * values[first + c] + right * values[second + c]);
        }
      }
    }
  };
  cv::parallel_for_(cv::Range(0, threads), [&](const cv::Range&) {
    RowSums sums(reducedWidth * outputChannels);
    try {
      for (cv::Range range = stripes.Next(); !range.empty(); range = stripes.Next()) {
        for (int y = range.start; y < range.end; ++y) bringBackRow(y, sums);
        stripes.Done(range, rowsAboveDone);
      }
    } catch (...) {
      stripes.GiveUp();
      throw;
    }
  }, threads);
}

}  // namespace

WorkingScale ScaleFor(std::int64_t width, std::int64_t height, std::int32_t tileCount) {
  const std::int64_t count = std::max<std::int64_t>(std::abs(std::int64_t{tileCount}), 1);
  const auto reduce = [count](std::int64_t length) { return std::max<std::int64_t>((length + count / 2) / count, 1); };
  return WorkingScale{static_cast<int>(std::min<std::int64_t>(count, INT32_MAX)), reduce(width), reduce(height)};
}

void ReducePhoto(const InterleavedPixels& photo, const WorkingScale& scale, cv::Mat& reduced) {
  const bool floats = photo.floats != nullptr;
  const void* data = floats ? static_cast<const void*>(photo.floats) : static_cast<const void*>(photo.bytes);
  const cv::Mat source(static_cast<int>(photo.height), static_cast<int>(photo.width),
                       floats ? CV_32FC(photo.channels) : CV_8UC(photo.channels), const_cast<void*>(data));
  cv::resize(source, reduced, cv::Size(static_cast<int>(scale.width), static_cast<int>(scale.height)), 0, 0,
             cv::INTER_AREA);
}

InterleavedPixels PixelsOf(const cv::Mat& reduced) {
  InterleavedPixels pixels{nullptr, nullptr, reduced.cols, reduced.rows, reduced.channels()};
  if (reduced.depth() == CV_32F) pixels.floats = reduced.ptr<float>();
  else pixels.bytes = reduced.ptr<std::uint8_t>();
  return pixels;
}

void BringBack(const InterleavedPixels& photo, const InterleavedPixels& reduced, int photoChannels,
               const cv::Mat& output, float* result, const ReducedRowsRead& rowsRead) {
  const bool retouching = photoChannels == 3 && output.channels() == 4;
  if (photo.floats != nullptr) {
    if (retouching) BringBackRows<float, 3, 4>(photo.floats, photo, reduced.floats, reduced, 3, output, result, rowsRead);
    else BringBackRows<float, 0, 0>(photo.floats, photo, reduced.floats, reduced, photoChannels, output, result, rowsRead);
  } else {
    if (retouching) BringBackRows<std::uint8_t, 3, 4>(photo.bytes, photo, reduced.bytes, reduced, 3, output, result, rowsRead);
    else BringBackRows<std::uint8_t, 0, 0>(photo.bytes, photo, reduced.bytes, reduced, photoChannels, output, result, rowsRead);
  }
}

}  // namespace corvane
