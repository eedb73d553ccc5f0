// The mask preview: a diagnostic picture at display size of where and how
// strongly the network changes the photo. Where the mask is off it shows the
// photo; where it is on, green and blue carry the size of the network's change,
// and red is dimmed to 30 % where the network's alpha is 0.1 or less.
#pragma once

#include <cstdint>

#include "pixels/image_buffer.h"

namespace tarsel {

struct MaskPreviewInputs {
  int displayWidth = 0, displayHeight = 0;
  int inputWidth = 0, inputHeight = 0;  // of the photo, the network output and the mask
  float strength = 0.0f;
  const std::uint8_t* mask = nullptr;
  const float* network = nullptr;
  int networkChannels = 4;
  const float* input = nullptr;
  int inputChannels = 3;  // 3 or 4: the photo's pixel stride
  float* display = nullptr;  // 4 floats per display pixel
};

// Composes the display rows [firstRow, endRow). Each display pixel averages
// its block of source pixels (rows and columns follow on from the previous
// block, each block at least one pixel); the display must be no larger than
// the photo in either direction. In single precision: R = photo red × g,
// G = (|ΔG| + |ΔR|) × s × m + photo green × (1 − m), B = |ΔB| × s × m +
// photo blue × (1 − m), both clamped to 0..1, A = 1, with m the mask and the
// network alpha of the block's top-left pixel deciding g = 1 (5 × alpha above
// 0.5) or g = 0.3 with s = 0.
void ComposePreviewRows(const MaskPreviewInputs& inputs, int firstRow, int endRow);

// Composes the whole display image from the photo, the network output and
// the mask, in bands of display rows on up to 10 threads; returns when all
// are done. False, with nothing written, when a buffer is missing, the display
// image is not 4-channel, the photo not 3- or 4-channel, the network output
// has fewer than 3 channels, or the display is larger than the photo.
bool StartPreviewWorkers(const ImageBuffer& input, ImageBuffer& display, const float* network,
                         const std::uint8_t* mask, float strength, int networkChannels);

}  // namespace tarsel
