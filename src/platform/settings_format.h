// The text of a settings file: one JSON object whose values are all texts.
// Pure functions, no file access.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tarsel::platform {

using SettingsValues = std::map<std::string, std::string>;

// The values of a settings text; nullopt when the text is not a JSON object
// of text values, also when the parser runs out of memory.
std::optional<SettingsValues> ParseSettingsText(const std::string& text);

// The settings text of `values` in at most `maxBytes`: indented for people
// who open it by hand, or compact when only that fits, since a file of many
// values would otherwise outgrow the size its reader takes; nullopt when
// neither fits. Invalid UTF-8 in names or values is replaced by U+FFFD.
std::optional<std::string> FormatSettingsText(const SettingsValues& values, std::size_t maxBytes);

// The folder, relative to the settings folder, that holds the settings of
// `key` ("Lumevo Tarsel"; "\" separates nested keys). nullopt for a key that
// would leave the settings folder or is empty.
std::optional<std::filesystem::path> SettingsKeyFolder(const std::string& key);

}  // namespace tarsel::platform
