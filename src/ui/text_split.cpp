/*
 * Cuts a text at each separator, with find moving past the last one found; the text after the
 * final separator becomes the last part.
 */
#include "ui/text_split.h"

namespace tarsel {

std::vector<std::string> SplitString(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace tarsel
