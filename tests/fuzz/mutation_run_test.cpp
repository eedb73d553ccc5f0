// A deterministic mutation run over the loaders: mutants of every seed, made
// from fixed seeds in a fixed order, are checked, opened in the editor's way
// and as thumbnails, and some saved, until the run's time is up. A mutant
// that kills the process, trips a sanitizer or hangs is kept and named (see
// FindingGuard); one that loads into a picture its header does not describe,
// or fails without a message, fails the test.
//
// TARSEL_FUZZ_SECONDS and TARSEL_FUZZ_MUTANTS change the run's time (60 s
// with a sanitizer, else 20 s) and its most mutants (20,000).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "fuzz/finding_guard.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/photo_mutator.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/photo_probe.h"
#include "imagefiles/scaled_loading.h"
#include "imagefiles/xmp_toolkit.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultSeconds = 60;
#else
constexpr int kDefaultSeconds = 20;
#endif
constexpr long kDefaultMutants = 20000;
// Mutants whose pictures would take more are only checked, not decoded: the
// run stands for a machine with little memory (and stays fast).
constexpr std::int64_t kDecodingBytes = std::int64_t{64} << 20;
constexpr int kMostFailures = 20;

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return value > 0 ? value : fallback;
}

struct Tally {
  long refused = 0, opened = 0, openedWithWarning = 0, onlyChecked = 0, saved = 0, failures = 0;
};

// The loaded picture is the one the header describes, turned upright.
bool SizeMatches(const ImageHandler& handler, const PhotoProbe& probe) {
  const std::int64_t w = handler.image.width, h = handler.image.height;
  return (w == probe.width && h == probe.height) || (w == probe.height && h == probe.width);
}

void OpenMutant(const std::filesystem::path& path, long index, const std::string& description, Tally& tally) {
  auto fail = [&](const std::string& what) {
    ++tally.failures;
    ADD_FAILURE() << path.filename().string() << " (" << description << "): " << what;
  };
  const PhotoProbe probe = ProbePhotoFile(path);
  if (probe.ok && probe.bytesNeeded > kDecodingBytes) {
    ++tally.onlyChecked;
    return;
  }
  ImageHandler handler;
  bool errorFlag = false;
  std::string message;
  // Every other mutant is watched as the window watches a photo it shows:
  // each band told to be in place is read at once (so that a band beyond
  // the picture trips the sanitizer), and must lie inside the picture.
  ImageBuffer watched;
  std::atomic<bool> rowsOutside{false};
  std::atomic<double> touched{0.0};
  DecodeWatcher watcher;
  watcher.started = [&](const ImageBuffer& image) { watched = image; };
  watcher.rowsPlaced = [&](std::int64_t begin, std::int64_t end) {
    if (begin < 0 || begin >= end || end > watched.height) {
      rowsOutside = true;
      return;
    }
    const std::int64_t rowValues = watched.width * watched.channels;
    double sum = 0.0;
    for (std::int64_t i = begin * rowValues; i < end * rowValues; ++i) sum += watched.data[i];
    touched = touched + sum;
  };
  const bool loaded =
      handler.LoadFile(path, nullptr, index % 2 == 0, errorFlag, message, index % 2 == 1 ? &watcher : nullptr);
  if (rowsOutside) fail("rows told to be in place outside the picture");
  // The libraries are given the open file by a handle's name; messages name the photo.
  if (message.find("/proc/self/") != std::string::npos) fail("a message names a file handle: " + message);
  if (!loaded) {
    ++tally.refused;
    if (!errorFlag || message.empty()) fail("refused without a message");
  } else {
    ++(errorFlag ? tally.openedWithWarning : tally.opened);
    if (errorFlag == message.empty()) fail("a warning flag without its message, or the reverse: " + message);
    if (!probe.ok) fail("opened though the check refused it: " + probe.message);
    if (!handler.image.HasPixels() || (handler.image.channels != 3 && handler.image.channels != 4) ||
        !SizeMatches(handler, probe))
      fail("opened into a picture its header does not describe");
    if (index % 8 == 0) {
      const ImageBuffer& photo = handler.image;
      handler.output.Allocate(photo.width, photo.height, 4);
      for (std::int64_t i = 0; i < photo.PixelCount(); ++i) {
        for (int k = 0; k < 4; ++k) handler.output->data[4 * i + k] = k < photo.channels ? photo.data[i * photo.channels + k] : 1.0f;
      }
      const auto target = path.parent_path() / ("copy-" + path.filename().string());
      std::string why, warning;
      if (handler.PrepareForSaving(target, false, why) && handler.FinishSaving(why) &&
          handler.WriteOutputFile(target, warning, why)) {
        ++tally.saved;
      } else {
        fail("cannot be saved: " + why);
      }
      handler.UnloadOutputBitmap();
      std::filesystem::remove(target);
    }
  }
  handler.ReleaseAll();
  if (index % 3 == 0) {
    ImageHandler thumbnail;
    bool thumbnailFailed = false;
    std::string thumbnailMessage;
    if (!LoadScaledImage(thumbnail, path, 24, nullptr, thumbnailFailed, thumbnailMessage, false) &&
        thumbnailMessage.empty())
      fail("no thumbnail and no message");
    thumbnail.ReleaseAll();
  }
}

// The image libraries run as they do for an engine's life.
struct ImageLibraries {
  ImageLibraries() { InitializeXmpToolkit(); }
  ~ImageLibraries() { TerminateXmpToolkit(); }
};

TEST(MutationRun, NoMutantKillsHangsOrMisleadsTheLoaders) {
  const ImageLibraries libraries;
  test::ScratchFolder folder("mutants");
  const std::vector<test::FuzzSeed> seeds = test::FuzzSeeds(folder.path());
  const auto seconds = std::chrono::seconds(Setting("TARSEL_FUZZ_SECONDS", kDefaultSeconds));
  const long most = Setting("TARSEL_FUZZ_MUTANTS", kDefaultMutants);
  test::FindingGuard guard(std::filesystem::current_path() / "fuzz-findings", std::chrono::seconds(60));
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  long index = 0;
  for (; index < most && std::chrono::steady_clock::now() - start < seconds && tally.failures < kMostFailures;
       ++index) {
    const test::FuzzSeed& seed = seeds[static_cast<std::size_t>(index) % seeds.size()];
    std::mt19937 random(0x7A25E1u + static_cast<unsigned>(index));
    std::string description;
    const std::string mutant = test::MutatePhoto(seed.bytes, seed.kind, random, description);
    const std::filesystem::path seedName(seed.name);
    // A new name each time: the file system flushes a file written over
    // another at once, which would take most of the run.
    const auto path = folder / (std::to_string(index) + seedName.extension().string());
    test::WriteFile(path, mutant);
    const std::string name = seedName.stem().string() + "-" + std::to_string(index) + seedName.extension().string();
    guard.Begin(path, name, description);
    OpenMutant(path, index, seed.name + " #" + std::to_string(index) + description, tally);
    guard.End();
    std::filesystem::remove(path);
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld mutants of %zu seeds in %.1f s: %ld refused, %ld opened, %ld opened with a warning (%ld saved), "
              "%ld only checked\n",
              index, seeds.size(), elapsed, tally.refused, tally.opened, tally.openedWithWarning, tally.saved,
              tally.onlyChecked);
  RecordProperty("mutants", static_cast<int>(index));
  // Every seed had its turn, so that a run cut short by a slow machine still
  // covers every kind of file.
  EXPECT_GE(index, static_cast<long>(seeds.size()));
}

}  // namespace
}  // namespace tarsel
