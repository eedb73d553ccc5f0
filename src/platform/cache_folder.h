// The folder where the program keeps its caches, its log and its temporary
// files: a place of the user's own, so that two users of one machine never
// share, trust or block each other's files there.
#pragma once

#include <filesystem>
#include <system_error>

namespace tarsel::platform {

// "$XDG_CACHE_HOME/tarsel" when XDG_CACHE_HOME names an absolute folder,
// else "tarsel-<user id>" in the temporary folder (GetTempFolder). Made
// with mode 0700 when missing (under XDG_CACHE_HOME with its missing parents,
// private too). What is there already must be a folder of this user, not a
// link; one that others may enter is made private first. Empty, with one
// line on standard error per reason in a run, when it cannot be made or used.
std::filesystem::path GetCacheFolder();

// Makes `folder` (its parent must exist) or checks what is there, as above;
// the reason it cannot be used.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarsel::platform
