// Replacing a file as a whole: a reader sees either the old or the new file,
// never a part, even across a crash or a full disk.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tarsel::platform {

// Writes `bytes` to a temporary file in `target`'s folder, flushes it to the
// disk and renames it over `target`. A new file gets `newFileMode` (less the
// umask); an existing one keeps its permissions. On failure the target is as
// it was and no temporary file is left.
std::error_code ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                                    mode_t newFileMode = 0666);

}  // namespace tarsel::platform
