// The image libraries' handles, declared without their headers: a header that
// only holds or passes on a bitmap, a colour profile or transform, or an XMP
// object names them from here, so that what includes it (the screens, through
// the engine's header) is not compiled against FreeImage, LittleCMS or the
// XMP toolkit. Each repeats the library's own declaration, which may follow
// in the same file.
//
// Each handle held by its owner is a unique_ptr whose deleter is the
// library's own free function: the type says who frees it.
#pragma once

#include <memory>

struct FIBITMAP;
// FreeImage's FIF_UNKNOWN: no file format.
inline constexpr int kNoSaveFormat = -1;

typedef void* cmsHPROFILE;
typedef void* cmsHTRANSFORM;
typedef struct _cmsContext_struct* cmsContext;

struct _Xmp;
typedef struct _Xmp* XmpPtr;

namespace tarsel {

struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const;
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapUnloader>;

struct ProfileCloser {
  void operator()(cmsHPROFILE profile) const;
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(cmsHTRANSFORM transform) const;
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

struct ContextDeleter {
  void operator()(cmsContext context) const;
};
using ContextPtr = std::unique_ptr<_cmsContext_struct, ContextDeleter>;

struct XmpFreer {
  void operator()(XmpPtr metadata) const;
};
using XmpHandle = std::unique_ptr<_Xmp, XmpFreer>;

}  // namespace tarsel
