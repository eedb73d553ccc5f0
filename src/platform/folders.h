// Where the program finds its temporary, settings and data folders and its own
// executable.
#pragma once

#include <filesystem>
#include <string>

namespace tarsel::platform {

// The temporary folder, always ending in "/": TEMP, else TMP, else TMPDIR,
// else "/tmp". Variables that are set but empty are skipped.
std::string GetTempFolder();

// The user's settings folder: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path GetConfigFolder();

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path GetDataFolder();

// The folder that holds the running executable; empty (with one line on
// standard error) when it cannot be found.
std::filesystem::path GetModuleFolder();

}  // namespace tarsel::platform
