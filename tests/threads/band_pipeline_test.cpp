// Bands through a serial and a parallel stage at once (the JPEG decoder and
// the conversion of its rows): the serial stage sees every band once, in
// order, never two at a time; a slot is not written again before its band has
// been converted; a stop or a throw ends the run without a hang, also when the
// caller's thread is the only one.
#include "imagefiles/band_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tarsel {
namespace {

struct Record {
  std::mutex lock;
  std::vector<std::int64_t> serialOrder;
  std::vector<int> converted;       // per band: how often the parallel stage saw it
  std::vector<std::int64_t> slots;  // per slot: the band last written into it
  std::atomic<int> serialAtOnce{0};
  bool overlapped = false;          // two serial calls at once
  bool overwritten = false;         // a slot written before its band was converted
};

TEST(BandPipeline, SerialInOrderSlotsReusedOnlyOnceConverted) {
  struct Case {
    std::int64_t bands;
    int slots, threads;
    std::int64_t stopAt;  // the band whose serial stage stops the run; -1 for none
  };
  const Case cases[] = {
      {50, 10, 8, -1}, {50, 2, 8, -1},  // slots fewer than threads: the decoder waits for conversions
      {7, 3, 1, -1},                    // on the caller alone
      {1, 1, 4, -1},  {40, 6, 4, 17}, {40, 6, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bands) + " bands, " + std::to_string(c.slots) + " slots, " +
                 std::to_string(c.threads) + " threads, stop at " + std::to_string(c.stopAt));
    Record record;
    record.converted.assign(static_cast<std::size_t>(c.bands), 0);
    record.slots.assign(static_cast<std::size_t>(c.slots), -1);
    const std::int64_t completed = RunSerialThenParallelBands(
        c.bands, c.slots, c.threads,
        [&](std::int64_t band, int slot) {
          if (++record.serialAtOnce > 1) record.overlapped = true;
          {
            std::lock_guard guard(record.lock);
            record.serialOrder.push_back(band);
            const std::int64_t before = record.slots[slot];
            if (before >= 0 && record.converted[before] == 0) record.overwritten = true;
            record.slots[slot] = band;
          }
          --record.serialAtOnce;
          return band != c.stopAt;
        },
        [&](std::int64_t band, int slot) {
          std::lock_guard guard(record.lock);
          EXPECT_EQ(record.slots[slot], band);
          ++record.converted[band];
        });
    const std::int64_t expected = c.stopAt < 0 ? c.bands : c.stopAt;
    EXPECT_EQ(completed, expected);
    EXPECT_FALSE(record.overlapped);
    EXPECT_FALSE(record.overwritten);
    ASSERT_EQ(record.serialOrder.size(), static_cast<std::size_t>(c.stopAt < 0 ? c.bands : c.stopAt + 1));
    for (std::size_t i = 0; i < record.serialOrder.size(); ++i) EXPECT_EQ(record.serialOrder[i], std::int64_t(i));
    for (std::int64_t band = 0; band < c.bands; ++band) EXPECT_EQ(record.converted[band], band < expected ? 1 : 0) << band;
  }
}

TEST(BandPipeline, AThrowOfEitherStageEndsTheRunAndReachesTheCaller) {
  for (const bool inSerial : {true, false}) {
    for (const int threads : {1, 6}) {
      SCOPED_TRACE(std::string(inSerial ? "serial" : "parallel") + " stage, " + std::to_string(threads) + " threads");
      std::atomic<int> converted{0};
      EXPECT_THROW(RunSerialThenParallelBands(
                       100, 4, threads,
                       [&](std::int64_t band, int) {
                         if (inSerial && band == 30) throw std::runtime_error("decoder");
                         return true;
                       },
                       [&](std::int64_t band, int) {
                         if (!inSerial && band == 30) throw std::runtime_error("conversion");
                         ++converted;
                       }),
                   std::runtime_error);
      EXPECT_LT(converted.load(), 100);
    }
  }
}

}  // namespace
}  // namespace tarsel
