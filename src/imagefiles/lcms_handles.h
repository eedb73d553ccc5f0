// LittleCMS profiles and transforms owned by their type: closed or deleted
// with the library's own function when their holder goes.
#pragma once

#include <memory>

#include "imagefiles/library_handles.h"

namespace tarsel {

struct ProfileCloser {
  void operator()(cmsHPROFILE profile) const;
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(cmsHTRANSFORM transform) const;
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

}  // namespace tarsel
