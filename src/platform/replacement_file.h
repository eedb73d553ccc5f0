// Replacing a file as a whole: a reader sees either the old or the new file,
// never a part, even across a crash or a full disk. This is the one place
// that decides what permissions a replaced file gets.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace tarsel::platform {

enum class ReplacedPermissions {
  // For the user's files. A regular file of this user keeps its read, write
  // and execute bits; anything else at the name (nothing, a link, another
  // user's file) gives way to a new file of mode 0666 less the umask. A name
  // that is no regular file, links followed, is refused.
  kInherit,
  // For the program's own files under names it owns: always 0600, and
  // whatever lies at the name (a link, a FIFO) is replaced.
  kPrivate,
};

// The mode bits that the file replacing `existing` (what lstat found at the
// name; nullptr for nothing) is given explicitly, or nullopt to keep those
// the new file was created with (0666 less the umask). Never setuid, setgid
// or sticky, and never taken from a link's target or another user's file.
std::optional<mode_t> ReplacementMode(const struct stat* existing, uid_t user, ReplacedPermissions permissions);

// True when `path` exists, links followed, as something other than a
// regular file.
bool NamesNonRegularFile(const std::filesystem::path& path);

// The error of a name that exists, links followed, as something other than a
// regular file (a folder, a FIFO, a device, a socket): replacing it with a
// regular file is never what the user meant.
std::error_code NotARegularFileError();

// Writes `bytes` to a temporary file ".<name>.tmp-<12 hex digits>" in
// `target`'s folder, flushes it to the disk and renames it over `target`. A
// link at `target` is replaced, its target never written. With kInherit a
// name that is no regular file, links followed, is refused with
// NotARegularFileError before anything is written. On failure the target is as it was and no
// temporary file is left; a termination signal meanwhile removes the
// temporary file too (see temporary_files.h). The first replacement in a
// folder removes this user's temporary files left there more than a day ago
// by a run that was killed. While `abandon` (when given) is raised before the
// rename, nothing is written: the temporary file goes, the target stays as it
// was and the answer is std::errc::operation_canceled.
std::error_code ReplaceFileContents(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                                    ReplacedPermissions permissions = ReplacedPermissions::kInherit,
                                    const std::atomic<bool>* abandon = nullptr);
// The same with the contents in one piece.
inline std::error_code ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                                           ReplacedPermissions permissions = ReplacedPermissions::kInherit) {
  return ReplaceFileContents(target, std::span<const std::string_view>(&bytes, 1), permissions);
}

// Whether `abandon` (none: never) asks a write to stop.
inline bool Abandoned(const std::atomic<bool>* abandon) { return abandon != nullptr && abandon->load(); }

// True for the name of a temporary file of ReplaceFileContents.
bool IsReplacementTemporaryName(std::string_view fileName);

}  // namespace tarsel::platform
