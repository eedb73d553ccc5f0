#include "platform/settings_format.h"

#include <nlohmann/json.hpp>

namespace tarsel::platform {

namespace {

// Thrown from the parser's callback at the first nesting: a settings text is
// one flat object, and a deep nest ("[[[[...") would otherwise cost memory
// many times the text's size before it fails.
struct NotFlatObject {};

bool OnlyFlatObject(int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
  using Event = nlohmann::json::parse_event_t;
  if (event == Event::array_start || (event == Event::object_start && depth > 0)) throw NotFlatObject{};
  return true;
}

// The fewest bytes that the compact text of `values` can take: every name and
// value in quotes with a colon between, commas between the pairs, the braces
// and the line end. Escapes only add to it.
std::size_t LeastCompactSize(const SettingsValues& values) {
  std::size_t size = 3 + (values.empty() ? 0 : values.size() - 1);
  for (const auto& [name, value] : values) size += name.size() + value.size() + 5;
  return size;
}

}  // namespace

std::optional<SettingsValues> ParseSettingsText(const std::string& text) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text, OnlyFlatObject, /*allow_exceptions=*/false);
  } catch (const NotFlatObject&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    // A text that the parser cannot hold is no usable settings text either.
    return std::nullopt;
  }
  if (!json.is_object()) return std::nullopt;  // a parse error is "discarded", not an object
  SettingsValues values;
  for (const auto& [name, value] : json.items()) {
    if (!value.is_string()) return std::nullopt;
    values.emplace(name, value.get<std::string>());
  }
  return values;
}

std::optional<std::string> FormatSettingsText(const SettingsValues& values, std::size_t maxBytes) {
  // A file that is full refuses every value a start writes back: that should
  // not cost a formatting of the whole file each time.
  if (LeastCompactSize(values) > maxBytes) return std::nullopt;
  const nlohmann::json json(values);
  constexpr int kIndented = 2, kCompact = -1;
  for (const int indent : {kIndented, kCompact}) {
    std::string text = json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (text.size() <= maxBytes) return text;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> SettingsKeyFolder(const std::string& key) {
  std::filesystem::path folder;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = key.find('\\', start);
    const std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string("/\0", 2)) != std::string::npos)
      return std::nullopt;
    folder /= part;
    if (end == std::string::npos) return folder;
    start = end + 1;
  }
}

}  // namespace tarsel::platform
