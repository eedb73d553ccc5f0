/*
 * Fills the handler's 4-channel output from the loaded photo, then runs the handler's three save
 * steps in order and releases the output.
 */
#include "test_support/photo_round_trip.h"

namespace tarsel::test {

bool SaveLoadedPhoto(ImageHandler& handler, const std::filesystem::path& target, bool keepAlpha, std::string& warning,
                     std::string& why) {
  const ImageBuffer& photo = handler.image;
  if (!handler.output.Allocate(photo.width, photo.height, 4)) {
    why = "no memory for the output";
    return false;
  }
  for (std::int64_t i = 0; i < photo.PixelCount(); ++i) {
    // Reading with the photo's own channel count handles both 3-channel and 4-channel photos.
    for (int k = 0; k < 3; ++k) handler.output->data[4 * i + k] = photo.data[i * photo.channels + k];
    handler.output->data[4 * i + 3] = photo.channels == 4 ? photo.data[4 * i + 3] : 1.0f;
  }
  // The && chain stops at the first failing step, which leaves its reason in `why`.
  const bool saved = handler.PrepareForSaving(target, keepAlpha, why) && handler.FinishSaving(why) &&
                     handler.WriteOutputFile(target, warning, why);
  // The output is released whether or not saving succeeded.
  handler.UnloadOutputBitmap();
  return saved;
}

}  // namespace tarsel::test
