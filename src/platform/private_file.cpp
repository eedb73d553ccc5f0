#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/replacement_file.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {

namespace {

constexpr mode_t kOwnerOnly = 0600;

bool IsTrusted(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_uid == geteuid(); }

bool MeansNotFound(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

}  // namespace

PrivateFileStatus StatPrivateFile(const std::filesystem::path& path) {
  PrivateFileStatus result;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (!MeansNotFound(errno)) {
      result.state = PrivateFileStatus::kUnknown;
      result.error = {errno, std::generic_category()};
    }
    return result;
  }
  if (!IsTrusted(status)) return result;
  result.state = PrivateFileStatus::kPresent;
  result.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  return result;
}

std::error_code ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK: a FIFO under the name must not hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ELOOP ? ENOENT : errno, std::generic_category()};
  std::error_code error;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = {errno, std::generic_category()};
  } else if (!IsTrusted(status)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    error = ReadWholeFile(fd, bytes, maxBytes);
  }
  close(fd);
  if (error) bytes.clear();
  return error;
}

std::error_code WritePrivateFile(const std::filesystem::path& path, std::string_view bytes) {
  // Whatever untrusted thing lies under the name goes first, so that the new
  // file cannot take over the permissions of a link's target.
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && !IsTrusted(status)) unlink(path.c_str());
  return ReplaceFileContents(path, bytes, kOwnerOnly);
}

}  // namespace tarsel::platform
