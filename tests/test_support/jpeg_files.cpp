/*
 * Encodes pictures with libjpeg into memory, pixel by pixel from a callback, in a chosen colour
 * model, sampling and quality. It also reads back the sampling factors or the decoded samples of
 * such bytes. Errors go to libjpeg's standard error manager, which ends the process rather than
 * throwing.
 */
#include "test_support/jpeg_files.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tarsel::test {

std::string JpegFile(const JpegLayout& layout, const JpegSamples& samples) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer with malloc; it is copied and freed at the end.
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(layout.width);
  info.image_height = static_cast<JDIMENSION>(layout.height);
  // YCCK is fed in as CMYK samples; the stored colour space is changed after jpeg_set_defaults,
  // which would otherwise reset it.
  switch (layout.colours) {
    case JpegColours::kGrey:
      info.input_components = 1;
      info.in_color_space = JCS_GRAYSCALE;
      break;
    case JpegColours::kCmyk:
    case JpegColours::kYcck:
      info.input_components = 4;
      info.in_color_space = JCS_CMYK;
      break;
    case JpegColours::kRgb:
      info.input_components = 3;
      info.in_color_space = JCS_RGB;
      break;
  }
  jpeg_set_defaults(&info);
  if (layout.colours == JpegColours::kYcck) jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, layout.quality, TRUE);
  // Every component is set to 1 × 1 first, replacing the defaults' chroma subsampling, then the
  // first takes the layout's factors: lumaH 2 and lumaV 1 give 4:2:2.
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.comp_info[0].h_samp_factor = layout.lumaH;
  info.comp_info[0].v_samp_factor = layout.lumaV;
  jpeg_start_compress(&info, TRUE);
  // The profile must be written after jpeg_start_compress and before the first scanline.
  if (!layout.iccProfile.empty())
    jpeg_write_icc_profile(&info, layout.iccProfile.data(), static_cast<unsigned>(layout.iccProfile.size()));
  // One row buffer is reused; the callback fills each pixel's input_components samples in place.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(layout.width) * info.input_components);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < layout.width; ++x)
      samples(x, static_cast<int>(info.next_scanline),
              row.data() + static_cast<std::size_t>(x) * info.input_components);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return jpeg;
}

namespace {

// Reads the header of `bytes` into `info` (created here), then `use`.
template <typename Use>
void WithHeader(const std::string& bytes, Use use) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // The struct is destroyed before throwing so it is not left allocated.
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    throw std::runtime_error("not a JPEG");
  }
  use(info);
  jpeg_destroy_decompress(&info);
}

}  // namespace

std::vector<std::pair<int, int>> JpegSamplingFactors(const std::string& bytes) {
  std::vector<std::pair<int, int>> factors;
  WithHeader(bytes, [&](jpeg_decompress_struct& info) {
    for (int c = 0; c < info.num_components; ++c)
      factors.emplace_back(info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor);
  });
  return factors;
}

std::vector<std::uint8_t> JpegDecodedSamples(const std::string& bytes, int& components) {
  std::vector<std::uint8_t> samples;
  WithHeader(bytes, [&](jpeg_decompress_struct& info) {
    // YCCK is asked for as CMYK so libjpeg converts it back to the inks as stored; ISLOW gives the
    // values of the accurate integer transform.
    if (info.jpeg_color_space == JCS_YCCK || info.jpeg_color_space == JCS_CMYK) info.out_color_space = JCS_CMYK;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    components = info.output_components;
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * info.output_components;
    samples.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
      // Each scanline is decoded straight into its place in the result.
      JSAMPROW row = samples.data() + rowBytes * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  });
  return samples;
}

}  // namespace tarsel::test
