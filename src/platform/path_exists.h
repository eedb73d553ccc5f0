// Existence tests of files and folders that tell "absent" from "cannot tell".
#pragma once

#include <filesystem>

namespace tarsel::platform {

// True for the errors that say nothing is at a path: it is missing, runs
// through something that is not a folder, or is too long to be one.
bool MeansNotFound(int error);

// True when a file or folder exists at `path` (symbolic links followed). A
// path that is missing, runs through a non-folder or is too long counts as
// absent; any other error (no permission, an I/O error) is thrown as a
// std::filesystem::filesystem_error naming the operation "exists".
bool PathExists(const std::filesystem::path& path);

}  // namespace tarsel::platform
