/*
 * Closes a LittleCMS profile or deletes a transform for the unique_ptr that owns it; a null handle
 * is left alone.
 */
#include "imagefiles/lcms_handles.h"

#include <lcms2.h>

namespace tarsel {

void ProfileCloser::operator()(cmsHPROFILE profile) const {
  if (profile != nullptr) cmsCloseProfile(profile);
}

void TransformDeleter::operator()(cmsHTRANSFORM transform) const {
  if (transform != nullptr) cmsDeleteTransform(transform);
}

}  // namespace tarsel
