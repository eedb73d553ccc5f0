/*
 * The constructor wires the decode watcher: started hands Start the photo's header, which
 * allocates the display image and the face input and builds a row-following source for each;
 * rowsPlaced passes every placed row range to both sources. Construct before the load, pass
 * Watcher() to it, and call Finish only after it succeeds.
 */
#include "engine/pictures_while_decoding.h"

#include "engine/photo_engine.h"
#include "pixels/display_image.h"
#include "pixels/thread_budget.h"

namespace tarsel {

PicturesWhileDecoding::PicturesWhileDecoding(PhotoEngine& engine) : engine_(engine) {
  // Reset first, so a decode that never starts leaves nothing from the earlier photo.
  engine_.madeWhileDecoding = {};
  engine_.displaySizeAhead.Set(std::nullopt);
  watcher_.started = [this](const ImageBuffer& photo) { Start(photo); };
  watcher_.rowsPlaced = [this](std::int64_t begin, std::int64_t end) {
    if (display_) display_->SourceRowsReady(begin, end);
    if (face_) face_->SourceRowsReady(begin, end);
  };
}

PicturesWhileDecoding::~PicturesWhileDecoding() = default;

void PicturesWhileDecoding::Start(const ImageBuffer& photo) {
  // Kept because the row callbacks read the photo later, on the decoding threads.
  photo_ = photo;
  const DisplaySize size = ComputeDisplaySize(photo.width, photo.height);
  if (engine_.displayWanted) engine_.displaySizeAhead.Set(size);
  // Other channel counts still get the display size announced, but no picture is made during the
  // decode.
  if (photo.channels != 3) return;
  const ImageHandler& handler = engine_.imageHandler;
  const bool screenColoursAsTheyAre = handler.rgbTransform == nullptr && handler.rgb8Transform.transform == nullptr;
  if (engine_.displayWanted && screenColoursAsTheyAre) {
    // The last photo's display block, when one was kept, as the work buffers
    // would take it.
    engine_.memoryPolicy.OfferKeptBlocks();
    // When the allocation fails display_ stays empty, so Finish never marks the display as made.
    if (engine_.displayImage.Allocate(size.width, size.height, 4)) {
      displayColumns_ = BoxAverageSpans(photo.width, size.width);
      display_ = std::make_unique<RowsFollowingSource>(photo.height, size.height, [this](std::int64_t row) {
        MakeDisplayRow(photo_, engine_.displayImage, displayColumns_.data(), row);
      });
    }
  }
  const bool portraitScaleMeasured =
      engine_.hasPortraitScaleOptions && engine_.modelNames.size() > 1 && !engine_.modelNames[1].empty();
  // The face input is a fixed square; each of its rows averages the photo rows that map to it.
  if (portraitScaleMeasured && faceInput_.Allocate(kFaceSizeInputSide, kFaceSizeInputSide, 3)) {
    face_ = std::make_unique<RowsFollowingSource>(photo.height, kFaceSizeInputSide, [this](std::int64_t row) {
      DownscaleRowsByAveraging(photo_, faceInput_, row, row + 1);
    });
  }
}

void PicturesWhileDecoding::Finish() {
  if (display_) {
    display_->Finish(ProcessorThreads());
    // The display picture is already in the engine's display image, so only the flag is set; the
    // face input is moved over.
    engine_.madeWhileDecoding.display = true;
  }
  if (face_) {
    face_->Finish(ProcessorThreads());
    engine_.madeWhileDecoding.faceInput = std::move(faceInput_);
  }
}

}  // namespace tarsel
