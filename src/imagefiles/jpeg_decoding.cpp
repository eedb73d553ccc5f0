// libjpeg reports a fatal fault by calling its error handler, which must not
// return: the handler longjmps back to the setjmp of the method that called
// into libjpeg. Those methods therefore hold no object with a destructor
// across libjpeg calls, and everything that must survive the jump lives in
// JpegDecoderState, on the heap.
#include "imagefiles/jpeg_decoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "imagefiles/cmyk_conversion.h"
#include "imagefiles/pixel_conversion.h"

namespace tarsel {
namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture; real photos have about ten. More is a file made to keep the
// decoder busy.
constexpr int kMaxScans = 500;
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

struct JpegDecoderState {
  struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    JpegDecoderState* state;
  };
  struct Source {
    jpeg_source_mgr base;
    platform::ReadOnlyFile* file;
    bool ended;  // the file ran out and an end marker was made up
  };

  jpeg_decompress_struct info{};
  ErrorManager error{};
  Source source{};
  jpeg_progress_mgr progress{};
  JOCTET buffer[kReadChunk];
  bool started = false;
  std::string failure;
  std::string warning;
};

namespace {

using State = JpegDecoderState;

State& StateOf(j_common_ptr info) { return *reinterpret_cast<State::ErrorManager*>(info->err)->state; }

std::string MessageOf(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  info->err->format_message(info, text);
  return text;
}

[[noreturn]] void OnFatalError(j_common_ptr info) {
  State& state = StateOf(info);
  // A file cut short ends with a made-up end marker: libjpeg then speaks of
  // what that marker lacks.
  if (state.failure.empty()) state.failure = state.source.ended ? "the file ends before its picture does" : MessageOf(info);
  std::longjmp(state.error.jump, 1);
}

// Warnings (level -1) are kept, the first one's text; trace messages dropped.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  State& state = StateOf(info);
  if (state.warning.empty()) state.warning = MessageOf(info);
  info->err->num_warnings++;
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number <= kMaxScans) return;
  State& state = StateOf(info);
  state.failure = "it holds more than " + std::to_string(kMaxScans) + " scans";
  std::longjmp(state.error.jump, 1);
}

State::Source& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<State::Source*>(info->src); }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  State::Source& source = SourceOf(info);
  State& state = StateOf(reinterpret_cast<j_common_ptr>(info));
  std::size_t got = source.file->Read(state.buffer, sizeof state.buffer);
  if (got == 0) {
    // As libjpeg's own sources do: a made-up end marker, so that the rest of
    // the picture comes out grey, and a warning that the file ended early.
    WARNMS(info, JWRN_JPEG_EOF);
    state.buffer[0] = 0xFF;
    state.buffer[1] = JPEG_EOI;
    got = 2;
    source.ended = true;
  }
  source.base.next_input_byte = state.buffer;
  source.base.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  State::Source& source = SourceOf(info);
  auto remaining = static_cast<std::size_t>(count);
  while (remaining > source.base.bytes_in_buffer) {
    remaining -= source.base.bytes_in_buffer;
    FillInput(info);
  }
  source.base.next_input_byte += remaining;
  source.base.bytes_in_buffer -= remaining;
}

}  // namespace

JpegDecoder::JpegDecoder(platform::ReadOnlyFile& file) : state_(std::make_unique<JpegDecoderState>()) {
  State& s = *state_;
  s.info.err = jpeg_std_error(&s.error.base);
  s.error.base.error_exit = OnFatalError;
  s.error.base.emit_message = OnMessage;
  s.error.state = &s;
  // Creating can fail only on a library version mismatch or no memory for
  // its small tables; neither leaves anything to free.
  if (setjmp(s.error.jump)) return;
  jpeg_create_decompress(&s.info);
  s.source.base.init_source = InitSource;
  s.source.base.fill_input_buffer = FillInput;
  s.source.base.skip_input_data = SkipInput;
  s.source.base.resync_to_restart = jpeg_resync_to_restart;
  s.source.base.term_source = TermSource;
  s.source.file = &file;
  s.info.src = &s.source.base;
  s.progress.progress_monitor = OnProgress;
  s.info.progress = &s.progress;
}

JpegDecoder::~JpegDecoder() { jpeg_destroy_decompress(&state_->info); }

bool JpegDecoder::ReadHeader() {
  State& s = *state_;
  if (!s.failure.empty()) return false;
  if (setjmp(s.error.jump)) return false;
  jpeg_save_markers(&s.info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's segments
  jpeg_read_header(&s.info, TRUE);
  switch (s.info.jpeg_color_space) {
    case JCS_GRAYSCALE: s.info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr:
    case JCS_RGB: s.info.out_color_space = JCS_EXT_BGR; break;
    case JCS_CMYK:
    case JCS_YCCK: s.info.out_color_space = JCS_CMYK; break;
    default:
      s.failure = "its " + std::to_string(s.info.num_components) + " colour components are no photo's";
      return false;
  }
  s.info.dct_method = JDCT_ISLOW;  // exact decoding, as photos have always been read
  return true;
}

PhotoHeader JpegDecoder::Header() const {
  const jpeg_decompress_struct& info = state_->info;
  PhotoHeader header;
  header.width = info.image_width;
  header.height = info.image_height;
  // CMYK rows are turned into RGB ones, a row at a time.
  header.bitmapBytesPerPixel = info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
  // A progressive or multi-scan file keeps every component's coefficients
  // (two bytes each) until its last scan; components may be subsampled.
  int maxH = 1, maxV = 1;
  for (int c = 0; c < info.num_components; ++c) {
    maxH = std::max(maxH, info.comp_info[c].h_samp_factor);
    maxV = std::max(maxV, info.comp_info[c].v_samp_factor);
  }
  double coefficientBytes = 0;
  for (int c = 0; c < info.num_components; ++c)
    coefficientBytes += 2.0 * info.comp_info[c].h_samp_factor * info.comp_info[c].v_samp_factor / (maxH * maxV);
  header.decoderBytesPerPixel = static_cast<int>(coefficientBytes + 0.999);
  return header;
}

bool JpegDecoder::HoldsScanData() const {
  const State& s = *state_;
  if (s.source.ended) return false;
  const std::int64_t unread = std::max<std::int64_t>(s.source.file->Size() - s.source.file->Tell(), 0);
  const std::size_t buffered = s.source.base.bytes_in_buffer;
  const std::int64_t left = static_cast<std::int64_t>(buffered) + unread;
  if (left == 0) return false;
  // Nothing but the end marker.
  const JOCTET* next = s.source.base.next_input_byte;
  return !(left == 2 && buffered == 2 && next[0] == 0xFF && next[1] == JPEG_EOI);
}

std::vector<std::uint8_t> JpegDecoder::IccProfile() {
  State& s = *state_;
  JOCTET* bytes = nullptr;
  unsigned int size = 0;
  // A damaged profile segment is the profile's fault, not the picture's.
  const std::string warningBefore = s.warning;
  if (setjmp(s.error.jump)) return {};
  const bool found = jpeg_read_icc_profile(&s.info, &bytes, &size);
  s.warning = warningBefore;
  if (!found || bytes == nullptr) return {};
  std::vector<std::uint8_t> profile(bytes, bytes + size);
  std::free(bytes);
  return profile;
}

std::optional<JpegDecoder::Density> JpegDecoder::Resolution() const {
  const jpeg_decompress_struct& info = state_->info;
  if (!info.saw_JFIF_marker || (info.density_unit != 1 && info.density_unit != 2)) return std::nullopt;
  return Density{static_cast<double>(info.X_density), static_cast<double>(info.Y_density),
                 info.density_unit == 1 ? ResolutionUnit::kInch : ResolutionUnit::kCentimetre};
}

ChromaSampling JpegDecoder::Sampling() const {
  const jpeg_decompress_struct& info = state_->info;
  const bool lumaAndChroma = (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) ||
                             (info.jpeg_color_space == JCS_YCCK && info.num_components == 4);
  if (!lumaAndChroma) return ChromaSampling::k444;
  const jpeg_component_info* c = info.comp_info;
  return ChromaSamplingOfFactors(c[0].h_samp_factor, c[0].v_samp_factor, c[1].h_samp_factor, c[1].v_samp_factor,
                                 c[2].h_samp_factor, c[2].v_samp_factor);
}

void JpegDecoder::ScaleDown(int denominator) {
  State& s = *state_;
  s.info.scale_num = 1;
  s.info.scale_denom = static_cast<unsigned>(denominator == 2 || denominator == 4 || denominator == 8 ? denominator : 1);
}

bool JpegDecoder::Start() {
  State& s = *state_;
  if (!s.failure.empty()) return false;
  if (setjmp(s.error.jump)) return false;
  jpeg_start_decompress(&s.info);
  s.started = true;
  return true;
}

int JpegDecoder::OutputWidth() const { return static_cast<int>(state_->info.output_width); }
int JpegDecoder::OutputHeight() const { return static_cast<int>(state_->info.output_height); }
int JpegDecoder::OutputBytesPerPixel() const {
  switch (state_->info.out_color_space) {
    case JCS_GRAYSCALE: return 1;
    case JCS_CMYK: return 4;
    default: return 3;
  }
}

int JpegDecoder::ReadRows(std::uint8_t* const* rows, int count) {
  State& s = *state_;
  if (!s.started || !s.failure.empty()) return 0;
  // Changed between the setjmp and a jump back to it.
  volatile int done = 0;
  if (setjmp(s.error.jump)) return done;
  while (done < count && s.info.output_scanline < s.info.output_height) {
    const JDIMENSION got =
        jpeg_read_scanlines(&s.info, const_cast<JSAMPARRAY>(rows + done), static_cast<JDIMENSION>(count - done));
    if (got == 0) break;
    done = done + static_cast<int>(got);
  }
  return done;
}

const std::string& JpegDecoder::Failure() const { return state_->failure; }
const std::string& JpegDecoder::Warning() const { return state_->warning; }

int JpegReductionFor(std::int64_t width, std::int64_t height, NeededSize needed) {
  if (needed.width <= 0 || needed.height <= 0) return 1;
  for (int denominator : {8, 4, 2}) {
    const std::int64_t reducedWidth = (width + denominator - 1) / denominator;
    const std::int64_t reducedHeight = (height + denominator - 1) / denominator;
    if (reducedWidth >= needed.width && reducedHeight >= needed.height) return denominator;
  }
  return 1;
}

std::optional<PhotoHeader> ReadJpegHeader(platform::ReadOnlyFile& file, std::string& reason) {
  file.Seek(0, SEEK_SET);
  JpegDecoder decoder(file);
  if (!decoder.ReadHeader()) {
    reason = decoder.Failure();
    return std::nullopt;
  }
  PhotoHeader header = decoder.Header();
  if (!decoder.HoldsScanData()) header.noPictureData = "it holds no picture data";
  return header;
}

DecodedPhoto DecodeJpeg(platform::ReadOnlyFile& file, NeededSize needed) {
  DecodedPhoto photo;
  file.Seek(0, SEEK_SET);
  JpegDecoder decoder(file);
  if (decoder.ReadHeader()) {
    const PhotoHeader header = decoder.Header();
    decoder.ScaleDown(JpegReductionFor(header.width, header.height, needed));
  }
  if (!decoder.Failure().empty() || !decoder.Start()) {
    photo.failure = decoder.Failure();
    return photo;
  }
  photo.iccProfile = decoder.IccProfile();
  const int width = decoder.OutputWidth(), height = decoder.OutputHeight();
  const int decodedBytes = decoder.OutputBytesPerPixel();
  photo.greyPixels = decodedBytes == 1;
  std::unique_ptr<CmykConversion> inks;
  if (decodedBytes == 4) {
    inks = CmykConversion::Make(photo.iccProfile, kJpegCmyk, photo.profileLeftOut);
    if (inks == nullptr) {
      photo.failure = "not enough memory for its colour conversion";
      return photo;
    }
    photo.colours = inks->ThroughProfile() ? DecodedColours::kSrgbFromInks : DecodedColours::kRgbFromInkFormula;
  }
  const int bitmapBytes = decodedBytes == 1 ? 1 : 3;
  photo.bitmap.reset(FreeImage_Allocate(width, height, 8 * bitmapBytes));
  if (photo.bitmap == nullptr) {
    photo.failure = "not enough memory for its picture";
    return photo;
  }
  FIBITMAP* bitmap = photo.bitmap.get();
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = FreeImage_GetScanLine(bitmap, height - 1 - y);
  int decoded = 0;
  if (inks == nullptr) {
    decoded = decoder.ReadRows(rows.data(), height);
  } else {
    // CMYK rows a few at a time, each turned into the bitmap's RGB.
    constexpr int kRowsAtOnce = 16;
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(width) * 4 * kRowsAtOnce);
    std::vector<std::uint16_t> rgb(static_cast<std::size_t>(width) * 3);
    std::uint8_t* cmykRows[kRowsAtOnce];
    for (int k = 0; k < kRowsAtOnce; ++k) cmykRows[k] = cmyk.data() + static_cast<std::size_t>(k) * width * 4;
    while (decoded < height) {
      const int got = decoder.ReadRows(cmykRows, std::min(kRowsAtOnce, height - decoded));
      for (int k = 0; k < got; ++k) {
        inks->ToRgb16(cmykRows[k], rgb.data(), static_cast<std::size_t>(width));
        Rgb16ToBgr8(rgb.data(), rows[decoded + k], static_cast<std::size_t>(width));
      }
      decoded += got;
      if (got == 0) break;
    }
  }
  if (decoded == 0) {
    photo.bitmap.reset();
    photo.failure = decoder.Failure();
    return photo;
  }
  if (decoded < height) {
    // What libjpeg itself gives where data is missing.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bitmapBytes;
    for (int y = decoded; y < height; ++y) std::memset(rows[y], 0x80, rowBytes);
    photo.damage = decoder.Failure();
  } else {
    photo.damage = decoder.Warning();
  }
  if (const auto density = decoder.Resolution()) SetBitmapResolution(bitmap, density->x, density->y, density->unit);
  return photo;
}

}  // namespace tarsel
