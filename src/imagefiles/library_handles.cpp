/*
 * Defines each handle's deleter by handing the handle to its library's own free function. The
 * profile and transform deleters skip a null handle; the others pass the handle on as given.
 */
#include "imagefiles/library_handles.h"

#include <FreeImage.h>
#include <exempi/xmp.h>
#include <lcms2.h>

namespace tarsel {

void BitmapUnloader::operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }

void ProfileCloser::operator()(cmsHPROFILE profile) const {
  if (profile != nullptr) cmsCloseProfile(profile);
}

void TransformDeleter::operator()(cmsHTRANSFORM transform) const {
  if (transform != nullptr) cmsDeleteTransform(transform);
}

void ContextDeleter::operator()(cmsContext context) const { cmsDeleteContext(context); }

void XmpFreer::operator()(XmpPtr metadata) const { xmp_free(metadata); }

}  // namespace tarsel
