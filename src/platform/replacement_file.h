// Replacing a file as a whole: a reader sees either the old or the new file,
// never a part, even across a crash or a full disk. This is the one place
// that decides whether a file may be replaced and what permissions and group
// the file replacing it gets.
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
  // user's file) gives way to a new file of mode 0666 less the umask. A
  // regular file keeps its group where the user may give it that group. A
  // name that is no regular file, links followed, or a regular file that the
  // user may not write is refused.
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

// The group that the file replacing `existing` is to be given, or nullopt to
// keep the one it was created with: a regular file's own (for kInherit), so
// that the people of a shared folder's group keep their access.
std::optional<gid_t> ReplacementGroup(const struct stat* existing, ReplacedPermissions permissions);

// True when `path` exists, links followed, as something other than a
// regular file.
bool NamesNonRegularFile(const std::filesystem::path& path);

// The error of a name that exists, links followed, as something other than a
// regular file (a folder, a FIFO, a device, a socket): replacing it with a
// regular file is never what the user meant.
std::error_code NotARegularFileError();

// Why the user's file may not be replaced at `target`, or no error: a name
// that is no regular file, links followed (NotARegularFileError), or a
// regular file at the name that the user may not write (its error, such as
// "Permission denied"), as cp would refuse it. A link at the name is replaced,
// not written through, so what it leads to need not be writable.
std::error_code ReplacementRefusal(const std::filesystem::path& target);

// Writes `bytes` to a temporary file ".<name>.tmp-<12 hex digits>" in
// `target`'s folder, flushes it to the disk and renames it over `target`; the
// name in the temporary name is cut short where the whole would be longer
// than a name or a path may be, so any target the file system takes can be
// written. A link at `target` is replaced, its target never written. With
// kInherit whatever ReplacementRefusal names is refused before anything is
// written. On failure the target is as it was and no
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

// True for the name of a temporary file of ReplaceFileContents, its digits
// among those the program makes (temporary_name_digits.h).
bool IsReplacementTemporaryName(std::string_view fileName);

}  // namespace tarsel::platform
