// The main window's title.
#include "app/text_conversion.h"
#include "engine/photo_engine.h"

namespace tarsel {

std::wstring PhotoEngine::MakeWindowTitle() {
  // With no photo loaded the title ends with the blank. The path goes through
  // the program's own UTF-8 conversion: the library's wide conversion of a
  // path follows the locale, and throws on every non-ASCII name in "C".
  return productDescriptor.displayName + L" v." + versionText + L" " + Utf8ToWide(currentPath.Get().string());
}

}  // namespace tarsel
