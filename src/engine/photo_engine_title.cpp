// The main window's title.
#include "engine/photo_engine.h"
#include "platform/text_conversion.h"

namespace tarsel {

std::wstring PhotoEngine::MakeWindowTitle() {
  // With no photo loaded the title ends with the blank: the path of a freed
  // photo stays behind for the batch list and the save's checks. The path
  // goes through the program's own UTF-8 conversion: the library's wide
  // conversion of a path follows the locale, and throws on every non-ASCII
  // name in "C".
  const std::wstring photo = HasImage() ? Utf8ToWide(currentPath.Get().string()) : std::wstring();
  return productDescriptor.displayName + L" v." + versionText + L" " + photo;
}

void PhotoEngine::RetitleWhenPhotoFreed() {
  // A cancel, a removed or cleared batch entry or the batch's own end frees
  // the photo, some of them on other threads; only the GUI thread may touch
  // the window, so it notices the change here.
  const bool hasImage = HasImage();
  if (photoInTitle_ && !hasImage) UpdateWindowTitle();
  photoInTitle_ = hasImage;
}

}  // namespace tarsel
