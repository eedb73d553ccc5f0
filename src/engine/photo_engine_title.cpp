// The main window's title.
#include "engine/photo_engine.h"

namespace tarsel {

std::wstring PhotoEngine::MakeWindowTitle() {
  // With no photo loaded the title ends with the blank.
  return productDescriptor.displayName + L" v." + versionText + L" " + currentPath.wstring();
}

}  // namespace tarsel
