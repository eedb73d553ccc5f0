// libpng reports a refusal through png_error, which longjmps to the setjmp
// of png_jmpbuf: the function that sets it holds no object with a destructor
// across libpng calls, and the messages live in PngCheck.
#include "imagefiles/png_profile_check.h"

#include <png.h>

namespace tarsel {
namespace {

struct PngCheck {
  std::string error;
  std::string warning;
};

// libpng's messages name the profile and the offending value first
// ("profile 'x': 0h: PCS illuminant is not D50"); the reason is the last part.
void Keep(std::string& kept, png_const_charp message) {
  if (!kept.empty() || message == nullptr) return;
  kept = message;
  if (const std::size_t at = kept.rfind(": "); at != std::string::npos) kept.erase(0, at + 2);
}

void OnError(png_structp png, png_const_charp message) {
  Keep(static_cast<PngCheck*>(png_get_error_ptr(png))->error, message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  Keep(static_cast<PngCheck*>(png_get_error_ptr(png))->warning, message);
}

// Hands `profile` to a writer of an RGBA picture, as a copy's is; whether the
// writer took it.
bool WriterTakes(png_structp png, png_infop info, std::span<const std::uint8_t> profile) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
               static_cast<png_uint_32>(profile.size()));
  return png_get_valid(png, info, PNG_INFO_iCCP) != 0;
}

}  // namespace

std::optional<std::string> PngWriterRefusal(std::span<const std::uint8_t> profile) {
  PngCheck check;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &check, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool taken = info != nullptr && profile.size() <= UINT32_MAX && WriterTakes(png, info, profile);
  png_destroy_write_struct(&png, &info);
  if (taken) return std::nullopt;
  const std::string& why = !check.error.empty() ? check.error : check.warning;
  return "libpng would not write it into a PNG" + (why.empty() ? std::string() : " (" + why + ")");
}

}  // namespace tarsel
