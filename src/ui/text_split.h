// Cutting and trimming the texts that the screens show as tables.
#pragma once

#include <string>
#include <vector>

namespace tarsel {

// The parts of `text` between every `separator`: n separators give n + 1
// parts, empty ones included; an empty text gives one empty part.
std::vector<std::string> SplitString(const std::string& text, char separator);

// `text` without blanks, tabs, carriage returns and line feeds at either end.
std::string TrimString(const std::string& text);

}  // namespace tarsel
