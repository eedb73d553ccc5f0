// The user's settings, in place of a registry: a key (such as "Lumevo Tarsel")
// is one JSON object of text values in <settings folder>/<key>/settings.json.
//
// Writes are atomic and safe between several running copies of the program:
// under a lock file each write re-reads the file, changes its one value and
// renames a fully written temporary file over it. A damaged file is set aside
// as settings.json.corrupt and the key reads as missing, so defaults apply.
// Problems that are not reported to the caller go to standard error, one line
// each. Any thread may call these functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/settings_format.h"

namespace tarsel::platform {

// The file that holds `key`; empty for a key name that cannot be stored.
std::filesystem::path SettingsFilePath(const std::string& key);

// All values of `key`, or nullopt when the key does not exist.
std::optional<SettingsValues> ReadSettingsKey(const std::string& key);

bool SettingsKeyExists(const std::string& key);

// One value of `key`; nullopt when the key or the value does not exist.
std::optional<std::string> ReadSettingsValue(const std::string& key, const std::string& name);

// Creates `key` without values unless it exists.
std::error_code CreateSettingsKey(const std::string& key);

// Stores `value` under `name`, creating the key when needed.
std::error_code WriteSettingsValue(const std::string& key, const std::string& name, const std::string& value);

}  // namespace tarsel::platform
