// What the engine makes of a photo as soon as it has it, made while the photo
// decodes instead: the unprocessed picture on screen and the portrait-scale
// model's input. Each of their rows averages a block of photo rows, and is
// made on a decoding thread once the decoder has placed the last of them,
// while the decoder goes on; no pass over the whole photo follows the
// decode. Only a photo whose screen colours need no transform gets its
// picture this way (the transforms may be rebuilt on the GUI thread meanwhile).
#pragma once

#include <memory>
#include <vector>

#include "imagefiles/image_handler.h"
#include "pixels/box_average.h"
#include "pixels/rows_following_source.h"

namespace tarsel {

class PhotoEngine;

class PicturesWhileDecoding {
 public:
  // Clears what an earlier photo left in engine.madeWhileDecoding.
  explicit PicturesWhileDecoding(PhotoEngine& engine);
  ~PicturesWhileDecoding();
  PicturesWhileDecoding(const PicturesWhileDecoding&) = delete;
  PicturesWhileDecoding& operator=(const PicturesWhileDecoding&) = delete;

  // For ImageHandler::LoadFile.
  const DecodeWatcher* Watcher() const { return &watcher_; }
  // After a load that succeeded: makes the rows the decode did not (all of
  // them for a photo turned a quarter) and hands the pictures to the engine's
  // madeWhileDecoding. Nothing when the photo told no rows (not a JPEG).
  void Finish();

 private:
  void Start(const ImageBuffer& photo);

  PhotoEngine& engine_;
  DecodeWatcher watcher_;
  ImageBuffer photo_;  // the header of the photo being decoded
  std::vector<SourceSpan> displayColumns_;
  OwnedImage faceInput_;
  std::unique_ptr<RowsFollowingSource> display_;
  std::unique_ptr<RowsFollowingSource> face_;
};

}  // namespace tarsel
