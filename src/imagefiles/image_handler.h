// The image-file state of one photo: the photo as a float image, the decoded
// bitmap kept for its metadata, its embedded ICC profile, the colour profiles
// and transforms for the screen, the result prepared for saving, the path
// and the XMP metadata. The engine holds one for the photo being edited; the
// thumbnail loader makes short-lived ones on its own thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagefiles/chroma_sampling.h"
#include "imagefiles/eight_bit_transform.h"
#include "imagefiles/library_handles.h"
#include "imagefiles/matrix_shaper_transform.h"
#include "imagefiles/output_file_write.h"
#include "imagefiles/photo_metadata.h"
#include "imagefiles/photo_probe.h"
#include "pixels/image_buffer.h"
#include "pixels/pixel_memory.h"
#include "pixels/shared_image.h"
#include "platform/read_only_file.h"

namespace tarsel {

struct DecodedPhoto;

// Told, while a JPEG photo decodes into its float image, which rows are in
// place, so that what is made from them (the picture on screen) can be made
// band by band on the decoding threads instead of in a pass of its own
// afterwards. Photos of other kinds tell nothing.
struct DecodeWatcher {
  // Before the first row: the float image at its upright size, with the
  // screen transforms already set up.
  std::function<void(const ImageBuffer& image)> started;
  // Any thread: rows [begin, end) of that image hold their final values.
  // Not told of a photo turned a quarter, whose bands fill columns.
  std::function<void(std::int64_t begin, std::int64_t end)> rowsPlaced;
};

class ImageHandler {
 public:
  ImageHandler() = default;
  // Unloads the output bitmap before the pixels it points to.
  virtual ~ImageHandler();
  ImageHandler(const ImageHandler&) = delete;
  ImageHandler& operator=(const ImageHandler&) = delete;

  // Loads one photo file: the picture into `image` (3 channels, or 4 when it
  // has alpha and `keepAlpha` is set; values 0..1, top row first, turned
  // upright by its EXIF orientation), the bitmap, the embedded profile with
  // the screen transforms, and the metadata. Only JPEG, PNG, TIFF and BMP
  // files are opened, told by their content, and only when the machine can
  // give what opening them takes (see ProbePhotoFile).
  // On failure sets `errorFlag`, replaces `message` and returns false, with
  // everything the load allocated released again; errorFlag is never cleared.
  // A photo that loads with a fault (damaged pixel data, a profile that
  // cannot be used and is left out, unreadable metadata, a colour-management
  // failure) sets them the same way, one line per fault, and returns true.
  // `window` tells which monitor's profile to use; `watcher` (may be none)
  // hears of the rows as they decode.
  bool LoadFile(std::filesystem::path path, const void* window, bool keepAlpha, bool& errorFlag, std::string& message,
                const DecodeWatcher* watcher = nullptr);

  // Builds `outputBitmap` from `output` for the format that `target`'s
  // extension names (see save_format.h for the kinds of bitmap). On
  // failure replaces `message` and returns false. A bitmap left from an
  // earlier save that did not finish is unloaded first.
  bool PrepareForSaving(std::filesystem::path target, bool keepAlpha, std::string& message);
  // Lets go of `output`, then gives `outputBitmap` the photo's resolution, turns
  // it back to the stored EXIF orientation where the loader turned it and the
  // format keeps the tag (recorded in `outputOrientation`), attaches the
  // photo's ICC profile and a thumbnail, and sets `saveFlags`. False (with
  // `message` replaced) only when the picture cannot be turned back; a
  // profile that a PNG cannot carry is left out, and `message` says so.
  bool FinishSaving(std::string& message);
  // Writes `outputBitmap` to `target` with the photo's EXIF, IPTC and XMP
  // (see WriteBitmapFile). False with `reason` when nothing was written; a
  // file written without its metadata adds that to `warning`. A raised `abandon`
  // stops the write before the target is replaced.
  bool WriteOutputFile(const std::filesystem::path& target, std::string& warning, std::string& reason,
                       const std::atomic<bool>* abandon = nullptr);
  // Unloads `outputBitmap` (after it was written, or when a save stops).
  void UnloadOutputBitmap();
  // Hands the finished `outputBitmap` (after FinishSaving) with everything
  // its file needs over to a write of its own, which may run on another
  // thread; the handler keeps no bitmap and no metadata, so its photo is not
  // saved again.
  OutputFileWrite TakeOutputWrite(const std::filesystem::path& target);

  // Frees the ICC copy, the profiles, the transforms, the source bitmap, the
  // output and the image, and the metadata, and forgets what the photo's
  // file was (depth, resolution, orientation): nothing of one photo reaches
  // the copies of the next. The save state, the path and the monitor
  // profile path are kept.
  void ReleaseAll();

  // Stores a copy of `size` bytes as the photo's profile (none for size 0).
  // Passing the stored copy itself changes nothing.
  void SetIccProfile(const std::uint8_t* data, std::size_t size);

  // Builds the photo's profile (the given embedded one, or sRGB when none or
  // when it is not a usable RGB profile, which is then dropped), the monitor's
  // profile and the transforms between them; none when both profiles describe
  // the same colours. On failure sets `errorFlag` and `message` to "CMS Error:
  // Failed to load profile.".
  void SetupColorManagement(const std::uint8_t* profile, std::size_t profileSize, const void* window, bool& errorFlag,
                            std::string& message);

  OwnedImage image;
  // The decoded file while LoadFile imports it (LoadScaledImage leaves its
  // scaled bitmap here); a loaded photo lives on in `image` alone.
  BitmapPtr sourceBitmap;
  // The resolution of the photo that LoadFile decoded, which its saved copies
  // carry; none for a photo it did not decode (or read as a bare BMP).
  struct Resolution {
    unsigned dotsPerMeterX = 0, dotsPerMeterY = 0;
  };
  std::optional<Resolution> sourceResolution;
  std::vector<std::uint8_t> iccProfile;  // the accepted embedded profile; empty = none
  ProfilePtr sourceProfile;
  ProfilePtr displayProfile;
  TransformPtr rgbTransform;   // float RGB, photo to monitor
  TransformPtr rgbaTransform;  // float RGBA, alpha copied
  EightBitTransform rgb8Transform;         // for photos whose samples are 8-bit values
  // rgbTransform as tables, clipped to 0..1: for the processed view's
  // picture; none unless both profiles are matrix-shaper profiles.
  std::unique_ptr<MatrixShaperTransform> tabledTransform;
  int bitsPerPixel = 0;                   // of the decoded file's bitmap
  int appliedOrientation = 1;             // EXIF orientation the loader turned the picture upright by; 1 = none
  // How finely a JPEG photo stores its colour, which its JPEG copies keep;
  // every other photo holds every pixel's colour.
  ChromaSampling sourceChroma = ChromaSampling::k444;
  int outputOrientation = 1;              // EXIF orientation that outputBitmap's pixels are stored in
  std::filesystem::path monitorProfilePath;  // empty means sRGB
  bool monitorProfileChanged = false;
  int saveFormat = kNoSaveFormat;
  BitmapPtr outputBitmap;
  // The pixels of the bitmap that PrepareForSaving made, which that bitmap
  // only points to; freed after it by UnloadOutputBitmap, also when a turn
  // has replaced the bitmap since.
  PixelBlock outputBits;
  // The result to save: a 4-channel copy, or a share of the engine's result
  // that the save reads while the engine holds it too.
  SharedImage output;
  int saveFlags = 0;
  std::filesystem::path path;  // the last path given to LoadFile, also after a failed load
  XmpHandle xmp;
  PhotoMetadata metadata;  // EXIF, IPTC and XMP, carried into the saved copies
  // A block that the next LoadFile fills instead of allocating a new one when
  // it fits: the last photo's, passed on in a folder or batch. ReleaseAll
  // leaves it.
  OwnedImage nextImageBlock;

 private:
  // The decoded bitmap's part of LoadFile: the profile, the turn upright and
  // the float image. A failure is reported.
  bool ImportDecodedPhoto(PhotoKind kind, DecodedPhoto& decoded, const void* window, bool keepAlpha,
                          bool& errorFlag, std::string& message);
  // LoadFile's part for a JPEG: decoded a band at a time straight into the
  // float image (see DecodeJpegInto), with the same profile, orientation,
  // resolution and damage as ImportDecodedPhoto gives. A failure is reported.
  bool LoadJpegInBands(platform::ReadOnlyFile& file, const void* window, bool& errorFlag, std::string& message,
                       const DecodeWatcher* watcher);
  // Adds the warning of a photo whose profile was left out for `reason`
  // (none when it is empty).
  void TellProfileLeftOut(const std::string& reason, bool& errorFlag, std::string& message) const;
  // LoadFile's part for a BMP of a layout the decoder does not know: its
  // plain rows, if it has them (see ReadBmpFile), with its depth and
  // resolution. False when it has not.
  bool ReadBarePlainBmp(const platform::ReadOnlyFile& file);
  // Adds the warning of a photo whose file lacks parts of its picture.
  void TellDamage(const std::string& damage, bool& errorFlag, std::string& message) const;
  void DeleteTransforms();
};

}  // namespace tarsel
