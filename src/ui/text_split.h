// Cutting the texts that the screens show as tables.
#pragma once

#include <string>
#include <vector>

namespace tarsel {

// The parts of `text` between every `separator`: n separators give n + 1
// parts, empty ones included; an empty text gives one empty part.
std::vector<std::string> SplitString(const std::string& text, char separator);

}  // namespace tarsel
