/*
 * ASCII-only case folding feeds the suffix test and both orderings. SplitPath and FileNameFromPath
 * cut at the last "/" byte.
 */
#include "platform/path_functions.h"

#include <algorithm>

namespace tarsel {

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char s, char t) { return FoldCase(s) == FoldCase(t); });
}

bool LessIgnoreCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The unsigned casts make UTF-8 bytes of 0x80 and above sort after ASCII, whether or not char
    // is signed.
    return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
  });
}

bool LessIgnoreCaseThenExact(std::string_view a, std::string_view b) {
  if (LessIgnoreCase(a, b)) return true;
  if (LessIgnoreCase(b, a)) return false;
  // Ties only for texts equal after folding: "ABC" and "abc" fold alike, and "ABC" comes first
  // because 'A' is below 'a'.
  return a < b;  // std::char_traits<char> compares bytes as unsigned
}

SplitPathResult SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // No slash: "a.jpg" gives folder "" and name "a.jpg".
  if (slash == std::string_view::npos) return {"", std::string(path)};
  // The root has no other name than its separator.
  const std::size_t folderLength = slash == 0 ? 1 : slash;
  // "/a.jpg" gives {"/", "a.jpg"}; a trailing slash, as in "x/y/", gives {"x/y", ""}.
  return {std::string(path.substr(0, folderLength)), std::string(path.substr(slash + 1))};
}

std::string FileNameFromPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // A path ending in "/" gives an empty name.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace tarsel
