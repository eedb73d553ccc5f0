// Moving pixels between the interleaved images of the interface and the planar
// blobs (channel by channel) that the networks read and write.
#pragma once

#include <cstdint>

namespace corvane {

// An interleaved photo of floats in 0..1 or of bytes in 0..255 (exactly one
// of the two pointers is set), `channels` values per pixel, rows top-down.
struct InterleavedPixels {
  const float* floats = nullptr;
  const std::uint8_t* bytes = nullptr;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int channels = 0;
};

// A value of the interface's range, 0..1; NaN becomes 0.
inline float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

inline float ToFloat(float value) { return value; }
inline float ToFloat(std::uint8_t value) { return float(value) / 255.0f; }

// A window of planeWidth x planeHeight pixels whose top-left corner lies at
// (left, top) of the photo, possibly outside it.
struct Window {
  std::int64_t left = 0;
  std::int64_t top = 0;
  int planeWidth = 0;
  int planeHeight = 0;
};

// Fills `planar` (planeChannels planes of the window's size) with the first
// planeChannels channels of the window; positions outside the photo read the
// photo reflected about its first and last pixel. Bytes become floats / 255.
// Rows are split over the engine's worker threads.
void GatherPlanar(const InterleavedPixels& photo, const Window& window, int planeChannels, float* planar);

// Copies the part of `planar` (channels planes of the window's size) that lies
// in photo columns coreLeft..coreLeft+coreWidth-1 and rows
// coreTop..coreTop+coreHeight-1 into the interleaved `result` (photo width,
// `channels` floats per pixel), each value clamped to 0..1 (NaN becomes 0).
void ScatterInterleaved(const float* planar, const Window& window, int channels, std::int64_t coreLeft,
                        std::int64_t coreTop, int coreWidth, int coreHeight, float* result,
                        std::int64_t resultWidth);

}  // namespace corvane
