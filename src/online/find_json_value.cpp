/*
 * Reads one value from answer text by plain search for a quoted key followed by a colon, with no
 * JSON parsing.
 */
#include "online/find_json_value.h"

namespace tarsel {

namespace {

std::string UnescapeSlashes(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only a backslash directly before '/' is dropped; any other backslash stays.
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '/') ++i;
    text += value[i];
  }
  return text;
}

}  // namespace

std::string FindJsonValue(std::string_view text, std::string_view name, std::string_view fallback) {
  const std::string pattern = "\"" + std::string(name) + "\":";
  const std::size_t found = text.find(pattern);
  if (found == std::string_view::npos) return std::string(fallback);
  std::size_t p = found + pattern.size();
  // Exactly one blank is skipped, so "a":  "x" with two blanks is read as a bare value that starts
  // with a blank.
  if (p < text.size() && text[p] == ' ') ++p;

  if (p < text.size() && text[p] == '"') {
    const std::size_t close = text.find('"', p + 1);
    if (close == std::string_view::npos) return std::string(fallback);
    return UnescapeSlashes(text.substr(p + 1, close - p - 1));
  }
  std::size_t end = text.find(',', p);
  // For {"b":2} there is no comma, so the value ends at '}' and is "2".
  if (end == std::string_view::npos) end = text.find('}', p);
  return std::string(text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
}

}  // namespace tarsel
