// The user's language setting.
#pragma once

#include <string>

namespace tarsel::platform {

// The locale name the user chose for messages, as the environment gives it
// ("ru_RU.UTF-8", "en_US", "C"): LC_ALL, else LC_MESSAGES, else LANG; empty
// when none is set.
std::string GetUserLocaleName();

}  // namespace tarsel::platform
