// Saving a 24-megapixel result: the float output converted for the format,
// the profile and thumbnail attached, the file written through its temporary
// name with a camera photo's EXIF, IPTC and XMP, beside FreeImage's encoder
// alone on the same bitmap. The difference is what the program adds to the
// encoder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "imagefiles/image_handler.h"
#include "imagefiles/metadata_embedding.h"
#include "imagefiles/save_format.h"
#include "imagefiles/xmp_toolkit.h"
#include "test_support/exiftool.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A private folder for the saved files, removed when the benchmark ends.
std::filesystem::path BenchFolder() {
  static const test::ScratchFolder folder("bench");
  return folder.path();
}

// A small photo file with what a camera and a cataloguing program leave in
// one: the usual EXIF (with a 4 KB comment standing for maker data), GPS,
// IPTC and an XMP packet.
const std::filesystem::path& CameraPhoto() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = BenchFolder() / "camera.jpg";
    test::TestPhoto photo;
    photo.xmpPacket = test::XmpPacketWithCreatorTool("Camera X");
    test::WriteTestPhoto(file, photo);
    test::WriteTagsWithExifTool(
        file, {"-Make=Tarsel Optics", "-Model=TX-1", "-DateTimeOriginal=2021:05:06 07:08:09", "-ExposureTime=1/125",
               "-FNumber=2.8", "-ISO=200", "-FocalLength=85", "-LensModel=85mm F1.8", "-Artist=Ann Example",
               "-Copyright=Ann Example", "-GPSLatitude=48.85", "-GPSLongitude=2.35", "-IPTC:Keywords=portrait",
               "-IPTC:Keywords=studio", "-IPTC:City=Paris", "-XMP-dc:Creator=Ann Example",
               "-XMP-dc:Description=A portrait", "-UserComment=" + std::string(4096, 'm')});
    return file;
  }();
  return path;
}

// A photo-like result (smooth gradients with grain) in the handler's output,
// with a small source bitmap and the camera photo's metadata.
void FillOutput(ImageHandler& handler, int photoBitsPerPixel) {
  if (!handler.output.Allocate(kWidth, kHeight, 4)) std::abort();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> grain(-0.02f, 0.02f);
  float* p = handler.output->data;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x, p += 4) {
      const float fx = static_cast<float>(x) / kWidth, fy = static_cast<float>(y) / kHeight;
      p[0] = 0.8f * fx + 0.1f + grain(random);
      p[1] = 0.5f + 0.3f * std::sin(6 * fy) + grain(random);
      p[2] = 0.9f * fx * fy + 0.05f + grain(random);
      p[3] = 1.0f;
    }
  }
  handler.bitsPerPixel = photoBitsPerPixel;
  handler.sourceChroma = ChromaSampling::k420;  // as a camera's JPEG stores its colour
  handler.sourceResolution = ImageHandler::Resolution{3780, 3780};  // 96 dpi
  std::string problems;
  if (handler.metadata.Empty()) handler.metadata = ReadPhotoMetadata(CameraPhoto().string(), problems);
}

void Save(benchmark::State& state, const char* name, int photoBitsPerPixel) {
  const std::filesystem::path target = BenchFolder() / name;
  ImageHandler handler;
  std::string message, reason;
  for (auto _ : state) {
    state.PauseTiming();
    FillOutput(handler, photoBitsPerPixel);
    state.ResumeTiming();
    if (!handler.PrepareForSaving(target, false, message) || !handler.FinishSaving(message) ||
        !handler.WriteOutputFile(target, message, reason) || !message.empty())
      state.SkipWithError((message + reason).c_str());
    handler.UnloadOutputBitmap();
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(target)) / 1e6;
  handler.ReleaseAll();
}

// FreeImage's encoder alone, writing the bitmap that the save builds.
void EncodeOnly(benchmark::State& state, const char* name, int photoBitsPerPixel) {
  const std::filesystem::path target = BenchFolder() / name;
  ImageHandler handler;
  std::string message;
  FillOutput(handler, photoBitsPerPixel);
  if (!handler.PrepareForSaving(target, false, message)) std::abort();
  const auto format = static_cast<FREE_IMAGE_FORMAT>(handler.saveFormat);
  for (auto _ : state) {
    if (!FreeImage_Save(format, handler.outputBitmap.get(), target.c_str(), SaveFlagsFor(format, handler.sourceChroma)))
      state.SkipWithError("FreeImage_Save failed");
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  handler.UnloadOutputBitmap();
  handler.ReleaseAll();
}

// The metadata alone: the camera photo's EXIF, IPTC and XMP written into the
// encoder's bytes of the saved file, in memory.
void WriteMetadataOnly(benchmark::State& state, const char* name, int photoBitsPerPixel) {
  ImageHandler handler;
  std::string message;
  FillOutput(handler, photoBitsPerPixel);
  if (!handler.PrepareForSaving(BenchFolder() / name, false, message) || !handler.FinishSaving(message)) std::abort();
  FIMEMORY* memory = FreeImage_OpenMemory();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(handler.saveFormat), handler.outputBitmap.get(), memory,
                              handler.saveFlags) ||
      !FreeImage_AcquireMemory(memory, &data, &size))
    std::abort();
  const SavedPicture picture{kWidth, kHeight, 1};
  for (auto _ : state) {
    MetadataEmbedding embedding;
    std::string reason;
    if (embedding.Embed(handler.metadata, picture, {data, size}, reason) != MetadataEmbedding::Outcome::kWritten)
      state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(embedding.Pieces()[0].data());
  }
  FreeImage_CloseMemory(memory);
  handler.UnloadOutputBitmap();
  handler.ReleaseAll();
}

void BM_SaveJpeg24MP(benchmark::State& state) { Save(state, "saved.jpg", 24); }
void BM_EncodeJpegOnly24MP(benchmark::State& state) { EncodeOnly(state, "encoded.jpg", 24); }
void BM_SaveTiff16Bit24MP(benchmark::State& state) { Save(state, "saved.tif", 48); }
void BM_EncodeTiff16BitOnly24MP(benchmark::State& state) { EncodeOnly(state, "encoded.tif", 48); }
void BM_WriteMetadataIntoJpeg24MP(benchmark::State& state) { WriteMetadataOnly(state, "metadata.jpg", 24); }
void BM_WriteMetadataIntoTiff16Bit24MP(benchmark::State& state) { WriteMetadataOnly(state, "metadata.tif", 48); }

BENCHMARK(BM_SaveJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeJpegOnly24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveTiff16Bit24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeTiff16BitOnly24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteMetadataIntoJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WriteMetadataIntoTiff16Bit24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tarsel
