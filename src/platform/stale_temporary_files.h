// Temporary files of ReplaceFileContents that a killed run (SIGKILL, a power
// cut) left behind: they are hidden, as large as the file they were to
// become, and nothing else would ever remove them.
#pragma once

#include <chrono>
#include <filesystem>

namespace tarsel::platform {

// How old a leftover must be before it is removed: no write takes that long,
// so a younger one may still belong to a running copy of the program.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};

// Removes from `folder` every regular file of this user whose name is that
// of a temporary file the program made (IsReplacementTemporaryName: the
// pattern and the program's digits) and that was last modified more than
// kStaleTemporaryAge before `now`. Links, folders, other users' files and
// other names, also of the same pattern, stay. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

// RemoveStaleTemporaryFiles at the current time, the first time a folder is
// named in this process only: saves into one folder look once.
void RemoveStaleTemporaryFilesOnce(const std::filesystem::path& folder);

}  // namespace tarsel::platform
