/*
 * Finds or makes the per-user cache folder and checks what is already there before returning it.
 * GetCacheFolder picks the place from XDG_CACHE_HOME or the temporary folder, MakeParents makes
 * missing parents with mode 0700, and MakePrivateFolder makes or opens the last folder without
 * following a link, checks its owner and clears group and other bits. Errors are errno codes or
 * one of two FolderProblem codes; a failure is printed only when FirstTimeMet reports it new.
 */
#include "platform/cache_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/first_time_met.h"
#include "platform/folders.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = 0700;
constexpr mode_t kGroupAndOthers = 077;

// Values start at 1 because an error_code of 0 means no error.
enum class FolderProblem { kAnotherUsers = 1, kLink };

class FolderProblems : public std::error_category {
 public:
  const char* name() const noexcept override { return "private folder"; }
  std::string message(int problem) const override {
    return problem == static_cast<int>(FolderProblem::kAnotherUsers) ? "it belongs to another user" : "it is a link";
  }
};

std::error_code ProblemError(FolderProblem problem) {
  static const FolderProblems category;
  return {static_cast<int>(problem), category};
}

std::error_code LastError() { return {errno, std::generic_category()}; }

// The missing folders of `path`, each made private as the XDG rules ask.
std::error_code MakeParents(const fs::path& path) {
  if (path.empty() || path == path.root_path()) return {};
  struct stat status {};
  if (stat(path.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
  if (errno != ENOENT) return LastError();
  if (const std::error_code error = MakeParents(path.parent_path())) return error;
  // EEXIST is accepted since another process may make the folder between the stat and the mkdir.
  if (mkdir(path.c_str(), kOwnerOnly) != 0 && errno != EEXIST) return LastError();
  return {};
}

}  // namespace

std::error_code MakePrivateFolder(const fs::path& folder) {
  if (mkdir(folder.c_str(), kOwnerOnly) != 0 && errno != EEXIST) return LastError();
  // Looked at through a handle of its own, so that what is checked is what
  // is made private.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW makes the open fail on a link; lstat then tells that case apart from other errors.
  if (fd < 0) {
    const std::error_code error = LastError();
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode) ? ProblemError(FolderProblem::kLink) : error;
  }
  std::error_code error;
  struct stat status {};
  if (fstat(fd, &status) != 0)
    error = LastError();
  else if (status.st_uid != geteuid())
    error = ProblemError(FolderProblem::kAnotherUsers);
  else if ((status.st_mode & kGroupAndOthers) != 0 && fchmod(fd, kOwnerOnly) != 0)
    error = LastError();
  close(fd);
  return error;
}

fs::path GetCacheFolder() {
  fs::path folder;
  std::error_code error;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    folder = fs::path(cache) / "tarsel";
    error = MakeParents(folder.parent_path());
  } else {
    folder = GetTempFolder() + "tarsel-" + std::to_string(geteuid());
  }
  if (!error) error = MakePrivateFolder(folder);
  if (!error) return folder;
  if (FirstTimeMet(folder.string(), error)) {
    std::fprintf(stderr, "Cannot keep the program's caches in %s: %s\n", folder.c_str(), error.message().c_str());
    std::fflush(stderr);
  }
  return {};
}

}  // namespace tarsel::platform
