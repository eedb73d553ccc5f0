// Stepping to the previous or next photo of the current photo's folder.
#include "engine/photo_engine.h"
#include "platform/folder_listing.h"

namespace tarsel {
namespace {

constexpr int kBeginningToastMs = 3000;

}  // namespace

void PhotoEngine::OpenAdjacentImage(int step) {
  // The path last given to the loader: after a photo that failed to open,
  // the next step goes on from it.
  const std::string path = FindAdjacentImagePath(imageHandler.path.string(), kNavigationExtensions, step, false);
  if (!path.empty()) {
    OpenImage(path);
    return;
  }
  toasts.Clear();
  ShowToast(kBeginningToastMs, kToastPlain, "Beginning", "");
}

}  // namespace tarsel
