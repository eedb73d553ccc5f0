/*
 * Returns the first non-empty value of LC_ALL, LC_MESSAGES and LANG; a variable set to empty is
 * skipped.
 */
#include "platform/user_locale.h"

#include <cstdlib>

namespace tarsel::platform {

std::string GetUserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace tarsel::platform
