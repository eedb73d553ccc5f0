// The image libraries' handles, declared without their headers: a header that
// only holds or passes on a bitmap, a colour profile or transform, or an XMP
// object names them from here, so that what includes it (the screens, through
// the engine's header) is not compiled against FreeImage, LittleCMS or the
// XMP toolkit. Each repeats the library's own declaration, which may follow
// in the same file.
#pragma once

struct FIBITMAP;
// FreeImage's FIF_UNKNOWN: no file format.
inline constexpr int kNoSaveFormat = -1;

typedef void* cmsHPROFILE;
typedef void* cmsHTRANSFORM;

struct _Xmp;
typedef struct _Xmp* XmpPtr;
