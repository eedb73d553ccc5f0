/*
 * Keeps the program's own files private by judging each file on its stat record: trusted only when
 * it is a regular file owned by the effective user with no group or other permission bits. The
 * status, read and append steps apply that test, and the read and append steps check the opened
 * descriptor with fstat, so the file judged is the file used. Writing goes through whole-file
 * replacement with private permissions.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_times.h"
#include "platform/path_exists.h"
#include "platform/replacement_file.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {

namespace {

// Mode for a newly created file, and the mode a loose file is narrowed to before an append.
constexpr mode_t kOwnerOnly = 0600;
// Mask of the group and other permission bits; any of them set makes a file untrusted.
constexpr mode_t kGroupAndOthers = 077;

}  // namespace

bool IsOwnRegularFile(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_uid == geteuid(); }

bool IsTrustedPrivateFile(const struct stat& status) {
  return IsOwnRegularFile(status) && (status.st_mode & kGroupAndOthers) == 0;
}

PrivateFileStatus StatPrivateFile(const std::filesystem::path& path) {
  PrivateFileStatus result;
  struct stat status {};
  // lstat judges a link itself, and a link is never S_ISREG, so a link at the name counts as
  // absent.
  if (lstat(path.c_str(), &status) != 0) {
    // Nothing at the name leaves the result kAbsent with no error; only other failures give
    // kUnknown.
    if (!MeansNotFound(errno)) {
      result.state = PrivateFileStatus::kUnknown;
      result.error = {errno, std::generic_category()};
    }
    return result;
  }
  // An untrusted file is reported exactly like a missing one: kAbsent, with no error.
  if (!IsTrustedPrivateFile(status)) return result;
  result.state = PrivateFileStatus::kPresent;
  result.modified = ModificationTime(status);
  return result;
}

std::error_code ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK: a FIFO under the name must not hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // O_NOFOLLOW fails with ELOOP on a link; it becomes ENOENT so that a link reads as missing, like
  // any other untrusted file.
  if (fd < 0) return {errno == ELOOP ? ENOENT : errno, std::generic_category()};
  std::error_code error;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = {errno, std::generic_category()};
  } else if (!IsTrustedPrivateFile(status)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    error = std::make_error_code(std::errc::file_too_large);
  } else {
    error = ReadWholeFile(fd, bytes, maxBytes);
  }
  close(fd);
  // Whatever part was read is dropped, so callers see an empty string on every failure.
  if (error) bytes.clear();
  return error;
}

std::error_code WritePrivateFile(const std::filesystem::path& path, std::string_view bytes) {
  return ReplaceFileContents(path, bytes, ReplacedPermissions::kPrivate);
}

bool AppendToPrivateFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                      kOwnerOnly);
  if (fd < 0) return false;
  struct stat status {};
  // A file with a second name is some other file of the user's, linked here
  // by someone else: it is neither appended to nor made private.
  const bool appendable = fstat(fd, &status) == 0 && IsOwnRegularFile(status) && status.st_nlink == 1 &&
                          ((status.st_mode & kGroupAndOthers) == 0 || fchmod(fd, kOwnerOnly) == 0);
  // WriteAllToFile yields an error code that is empty on success, hence the negation.
  const bool written = appendable && !WriteAllToFile(fd, bytes);
  close(fd);
  return written;
}

}  // namespace tarsel::platform
