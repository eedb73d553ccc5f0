// The user's settings, in place of a registry: a key (such as "Lumevo Tarsel")
// is one JSON object of text values in <settings folder>/<key>/settings.json.
//
// A file is read once and then served from memory for as long as it stays
// the same file (same inode, size and times), so a start's many readers cost
// one read and one parse. Writes are atomic and safe between several running
// copies of the program: under a lock file each write looks at the file
// again, changes its one value and renames a fully written private (0600)
// temporary file over it.
//
// The file is opened without blocking and read only when it is a regular
// file of at most kMaxSettingsFileBytes. One that is not a regular file (a
// FIFO, a device, a link to one), is larger, or is not a JSON object of texts
// is damaged: it is set aside as settings.json.corrupt, one line on standard
// error says so, and the key reads as missing, so defaults apply and the next
// start finds no file. A folder or a file that cannot be opened is never set
// aside or overwritten: the key reads as empty. Problems that are not
// reported to the caller go to standard error, one line per file and reason
// in a run of the program. Any thread may call these functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/settings_format.h"

namespace tarsel::platform {

// Far beyond what the program stores; a larger file is damaged.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// The file that holds `key`; empty for a key name that cannot be stored.
std::filesystem::path SettingsFilePath(const std::string& key);

// All values of `key`, or nullopt when the key does not exist.
std::optional<SettingsValues> ReadSettingsKey(const std::string& key);

bool SettingsKeyExists(const std::string& key);

// One value of `key`; nullopt when the key or the value does not exist.
std::optional<std::string> ReadSettingsValue(const std::string& key, const std::string& name);

// Creates `key` without values unless it exists.
std::error_code CreateSettingsKey(const std::string& key);

// Stores `value` under `name`, creating the key when needed. A value that
// would make the file larger than kMaxSettingsFileBytes even in the compact
// form is not stored (std::errc::file_too_large).
std::error_code WriteSettingsValue(const std::string& key, const std::string& name, const std::string& value);

}  // namespace tarsel::platform
