// The retouching tool: the engine with the tool's identity, models, names and
// host-visible settings fixed, and the tool's own update step.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/photo_engine.h"
#include "pixels/blended_picture.h"
#include "pixels/darken_blend.h"
#include "pixels/pixel_block_pool.h"
#include "pixels/strength_planes.h"

namespace tarsel {

class PhotoCreator : public PhotoEngine {
 public:
  explicit PhotoCreator(bool standaloneEngine);
  // The worker runs this class's update step: it must have ended before the
  // tool's part of the engine is taken apart.
  ~PhotoCreator() override;

  // The network's output without mask or strength: colour and alpha (at most
  // 1) in the caller's 4-channel image of the photo's size.
  bool GetLayerOutput(ImageBuffer& layer, bool firstChannelOne) override;

  // The tool's update step: predicts when the network output is out of date,
  // then darkens the photo toward it under the mask and strength into the
  // result (and the display image when `applyToDisplay`), or draws the mask
  // preview into the display image while the mask is being looked at or
  // painted. Without `force` it returns true at once while a worker or a
  // batch runs. False, with the reason queued, when no result could be made.
  bool UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) override;
  // The mask, a 3-channel result and the 4-channel display image.
  bool AllocateWorkBuffers() override;
  // The engine's descriptor with the tool's darken blend of its colour and
  // alpha layers.
  std::string GetDescriptorJson() override;
  // The "Hold to view mask" button.
  void DrawExtraViewButtons() override;

 protected:
  // The memory of the processed view's picture goes with the photo.
  void OnImageBuffersFreed() override;

 private:
  // Puts the picture of width × height that `draw` writes into the
  // processed view: 8-bit samples (what the screen shows of floats, at a
  // quarter of their size to upload) in the memory of the picture before,
  // from `blocks`. False when `draw` fails or no memory is left.
  bool PutProcessedPicture(PixelBlockPool& blocks, int width, int height,
                           const std::function<bool(const ViewPicture&)>& draw);
  // The processed view's picture at the step's strength, and the result
  // with it unless the planes of the same inputs give the picture alone.
  bool PutBlendedPicture(const std::uint8_t* maskPixels, float strength);
  // While the strength is dragged: the picture at the size the view shows
  // it, when that is smaller than the display picture, from planes of that
  // size made from the display picture's. False when it is not to be made
  // that way (or cannot be): the display picture is made instead.
  bool PutLivePicture(const DarkenBlendInputs& blend, const PictureRowTransform& transform);
  // The planes at the size the view shows the photo, made from the display
  // planes unless they were already; false when there is no such size or
  // no memory for them.
  bool MakeLivePlanes();
  PixelBlockPool processedPictureBlocks_;
  PixelBlockPool livePictureBlocks_;

  // What the strength planes were filled from. The photo's pixels and the
  // network output's are named by their blocks; a new photo always comes
  // with a new mask and a prediction, which name their own generations.
  struct BlendSource {
    const float* photo = nullptr;
    const float* network = nullptr;
    std::uint64_t maskGeneration = 0;
    std::uint64_t prediction = 0;
    bool operator==(const BlendSource&) const = default;
  };
  StrengthPlanes strengthPlanes_;
  std::optional<BlendSource> strengthPlanesSource_;  // none: the planes answer for nothing
  // The planes at the size the view shows the photo, and what the display
  // planes they were made from answered for.
  StrengthPlanes livePlanes_;
  std::optional<BlendSource> livePlanesSource_;
  std::uint64_t predictionsRun_ = 0;
  float resultStrength_ = -1.0f;  // the strength of the last result composed
};

}  // namespace tarsel
