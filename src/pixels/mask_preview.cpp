/*
 * Builds a 4-channel preview of the mask's effect at display size. StartPreviewWorkers checks the
 * images and pointers, packs them into one MaskPreviewInputs and splits the display rows over
 * kPixelJobThreads threads. Each thread calls ComposePreviewRows on its own rows. Each display
 * pixel averages the photo and network colours over the block of source pixels beneath it, and
 * BlockEnd sets the block bounds so that neighbouring blocks tile the photo.
 */
#include "pixels/mask_preview.h"

#include <algorithm>
#include <cmath>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {
namespace {

// Where display row or column `index` ends in the source: (index + 1) × source
// / display, at least 1 and at most the source's size.
inline std::int64_t BlockEnd(std::int64_t index, std::int64_t sourceSize, std::int64_t displaySize) {
  // Mapping 10 source rows onto 4 display rows gives ends 2, 5, 7 and 10, so the blocks are 2, 3,
  // 2 and 3 rows.
  return std::clamp<std::int64_t>((index + 1) * sourceSize / displaySize, 1, sourceSize);
}

}  // namespace

void ComposePreviewRows(const MaskPreviewInputs& in, int firstRow, int endRow) {
  const std::int64_t inW = in.inputWidth, inH = in.inputHeight;
  const std::int64_t dispW = in.displayWidth, dispH = in.displayHeight;
  const bool networkHasAlpha = in.networkChannels == 4;
  // g is only reassigned when the network has alpha; otherwise it stays 1.0 for every pixel.
  float g = 1.0f;

  // For a display no larger than the photo, this start equals the end the previous display row
  // would give, so separate slices produce the same blocks as a single pass.
  std::int64_t rowStart = std::int64_t{firstRow} * inH / dispH;
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    const std::int64_t rowEnd = BlockEnd(y, inH, dispH);
    std::int64_t columnStart = 0;
    for (std::int64_t x = 0; x < dispW; ++x) {
      const std::int64_t columnEnd = BlockEnd(x, inW, dispW);
      float inR = 0, inG = 0, inB = 0, netR = 0, netG = 0, netB = 0;
      for (std::int64_t r = rowStart; r < rowEnd; ++r) {
        for (std::int64_t c = columnStart; c < columnEnd; ++c) {
          const float* photo = in.input + (r * inW + c) * in.inputChannels;
          const float* net = in.network + (r * inW + c) * in.networkChannels;
          inR += photo[0], inG += photo[1], inB += photo[2];
          netR += net[0], netG += net[1], netB += net[2];
        }
      }
      // With the display no larger than the photo every block holds at least one pixel, so count
      // is never 0.
      const float count = static_cast<float>((columnEnd - columnStart) * (rowEnd - rowStart));
      inR /= count, inG /= count, inB /= count;
      netR /= count, netG /= count, netB /= count;

      const std::int64_t topLeft = rowStart * inW + columnStart;
      // The mask and the network's alpha are read at the block's top-left source pixel only; they
      // are not averaged.
      const float m = static_cast<float>(in.mask[topLeft]) / 255.0f;
      float s = in.strength;
      if (networkHasAlpha) {
        if (5.0f * in.network[topLeft * 4 + 3] > 0.5f) {
          g = 1.0f;
        } else {
          g = 0.3f;
          s = 0.0f;
        }
      }
      float* out = in.display + (y * dispW + x) * 4;
      out[0] = inR * g;
      out[1] = ClampToUnit((std::fabs(netG - inG) + std::fabs(netR - inR)) * s * m + inG * (1.0f - m));
      out[2] = ClampToUnit(std::fabs(netB - inB) * s * m + inB * (1.0f - m));
      out[3] = 1.0f;
      // Each block starts where the previous one ended, so columns (and rows, below) are covered
      // without gaps or overlap.
      columnStart = columnEnd;
    }
    rowStart = rowEnd;
  }
}

bool StartPreviewWorkers(const ImageBuffer& input, ImageBuffer& display, const float* network,
                         const std::uint8_t* mask, float strength, int networkChannels) {
  // A network needs at least 3 channels because R, G and B are read for every pixel.
  if (network == nullptr || mask == nullptr || networkChannels < 3) return false;
  if (!input.HasPixels() || !display.HasPixels()) return false;
  if (display.channels != 4 || (input.channels != 3 && input.channels != 4)) return false;
  // A display larger than the photo would make blocks run past its last row.
  if (display.width > input.width || display.height > input.height) return false;

  // These values are given in the declaration order of MaskPreviewInputs' fields; reordering
  // either breaks the mapping.
  const MaskPreviewInputs inputs{display.width, display.height, input.width, input.height, strength, mask,
                                 network,       networkChannels, input.data,  input.channels, display.data};
  RunRowSlices(display.height, kPixelJobThreads, [&inputs](std::int64_t begin, std::int64_t end) {
    // The narrowing to int is exact because display.height is a 32-bit int.
    ComposePreviewRows(inputs, static_cast<int>(begin), static_cast<int>(end));
  });
  return true;
}

}  // namespace tarsel
