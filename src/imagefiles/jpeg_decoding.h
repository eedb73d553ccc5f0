// JPEG photos through libjpeg-turbo: the header, then the picture a number of
// rows at a time into rows the caller holds. libjpeg reads only the markers
// it decodes with (and the colour profile's); EXIF and XMP segments pass by
// unparsed, for the metadata library to read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagefiles/chroma_sampling.h"
#include "imagefiles/cmyk_conversion.h"
#include "imagefiles/photo_decoding.h"
#include "platform/read_only_file.h"

namespace tarsel {

struct JpegDecoderState;  // libjpeg's structures and what outlives a jump out of libjpeg

class JpegDecoder {
 public:
  // Reads `file` from its current position; the file outlives the decoder.
  explicit JpegDecoder(platform::ReadOnlyFile& file);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the markers up to the first scan and checks that the colour
  // layout is one of a photo. False with Failure() set.
  bool ReadHeader();

  // After ReadHeader: the picture's size, what decoding it takes, and what
  // else the header says.
  PhotoHeader Header() const;
  // Whether any coded picture data follows the first scan's header.
  bool HoldsScanData() const;
  std::vector<std::uint8_t> IccProfile();
  // The JFIF density, when it is given per inch or per centimetre.
  struct Density {
    double x = 0, y = 0;
    ResolutionUnit unit = ResolutionUnit::kInch;
  };
  std::optional<Density> Resolution() const;
  // How finely the picture's colour is stored (4:4:4 for a picture that has
  // no luma and chroma: grey, RGB or CMYK).
  ChromaSampling Sampling() const;

  // Before Start: decodes at 1/`denominator` of the size on each side (2, 4
  // or 8, rounded up), by libjpeg's DCT scaling: the rows come from fewer
  // coefficients each, for a fraction of the work. 1 decodes at full size.
  void ScaleDown(int denominator);

  // Starts decoding. Rows then come as 8-bit grey (one byte a pixel) for
  // a grey photo, as C, M, Y, K bytes (four a pixel, stored as Adobe's files
  // store them: 255 for no ink) for a CMYK or YCCK one, else as B, G, R
  // bytes (three a pixel). The output's size is libjpeg's, read after the
  // start.
  bool Start();
  int OutputWidth() const;
  int OutputHeight() const;
  int OutputBytesPerPixel() const;

  // Decodes the next rows into `rows` (at most `count`, each with room for
  // a row of the output). Returns the rows decoded: fewer than asked only at
  // the end of the picture or after a fault that ends the decoding (then
  // Failure() says what).
  int ReadRows(std::uint8_t* const* rows, int count);

  const std::string& Failure() const;
  // libjpeg's first warning while decoding (data cut short or corrupt): the
  // rows still come, what could not be read grey. Empty when none.
  const std::string& Warning() const;

 private:
  std::unique_ptr<JpegDecoderState> state_;
};

// The largest of 8, 4 and 2 that a width × height picture can be divided by
// (each side rounded up) and still hold `needed`; 1 when none can, or when
// nothing smaller than the picture is needed.
int JpegReductionFor(std::int64_t width, std::int64_t height, NeededSize needed);

// How a JPEG's CMYK rows come from JpegDecoder.
inline constexpr CmykLayout kJpegCmyk{8, 4, true};

std::optional<PhotoHeader> ReadJpegHeader(platform::ReadOnlyFile& file, std::string& reason);
// Decodes at the smallest size that JpegReductionFor allows for `needed`;
// a CMYK picture into RGB (see CmykConversion) through the profile that
// libjpeg finds in it.
DecodedPhoto DecodeJpeg(platform::ReadOnlyFile& file, NeededSize needed = {});

}  // namespace tarsel
