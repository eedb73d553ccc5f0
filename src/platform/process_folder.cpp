#include "platform/process_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRandomPart = "XXXXXX";
constexpr int kAttempts = 4;

std::error_code LastError() { return {errno, std::generic_category()}; }

// The folder at `path` opened and locked for this process alone; -1 when it
// is not a folder of this user or someone holds it.
int LockFolder(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  // A folder removed between the open and the lock has no links left.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &status) != 0 || status.st_uid != geteuid() ||
      status.st_nlink == 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Removes the folders of `prefix` in `parent` that no process holds: the
// processes that made them have ended without removing them.
void RemoveUnheldFolders(const fs::path& parent, const std::string& prefix) {
  std::error_code error;
  for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomPart.size()) continue;
    const int fd = LockFolder(entry->path());
    if (fd < 0) continue;
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
    close(fd);
  }
}

}  // namespace

ProcessFolder::~ProcessFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  close(lock_);
}

std::error_code ProcessFolder::Make(const fs::path& parent, const std::string& prefix) {
  if (!path_.empty()) return {};
  RemoveUnheldFolders(parent, prefix);
  std::error_code error;
  // Another process's sweep may take a folder between its making and its
  // lock; then another one is made.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string pattern = (parent / (prefix + std::string(kRandomPart))).string();
    if (mkdtemp(pattern.data()) == nullptr) return LastError();
    lock_ = LockFolder(pattern);
    if (lock_ >= 0) {
      path_ = pattern;
      return {};
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    rmdir(pattern.c_str());
  }
  return error;
}

}  // namespace tarsel::platform
