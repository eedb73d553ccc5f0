#include "platform/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "platform/stale_temporary_files.h"
#include "platform/temporary_files.h"
#include "platform/temporary_name_digits.h"
#include "platform/text_conversion.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kTemporaryMark = ".tmp-";
// ".", at least one byte of the target's name, the mark and the digits.
constexpr std::size_t kShortestTemporaryName = 1 + 1 + kTemporaryMark.size() + kTemporaryNameDigits;
constexpr std::size_t kLongestName = NAME_MAX;
constexpr std::size_t kLongestPath = PATH_MAX - 1;  // PATH_MAX counts the terminating zero
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kPrivateMode = 0600;

std::error_code LastError() { return {errno, std::generic_category()}; }

class ReplacementErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "replacement"; }
  std::string message(int) const override { return "not a regular file"; }
};

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The folder that `target` names its file in, and that file's name.
struct FolderAndName {
  std::filesystem::path folder;
  std::string name;
};
FolderAndName SplitTarget(const std::filesystem::path& target) {
  return {target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path(),
          target.filename().string()};
}

// A hidden name beside the target that no other writer uses,
// ".<name>.tmp-<12 hex digits>", with the target's name cut short (never
// inside a character) so that the whole is at most `longest` bytes: a name
// the file system takes is never refused for its temporary name.
std::string TemporaryNameFor(std::string_view name, std::size_t longest, std::mt19937_64& random) {
  const std::size_t room = std::max(longest, kShortestTemporaryName) - (kShortestTemporaryName - 1);
  std::string_view kept = Utf8Prefix(name, room);
  if (kept.empty()) kept = name.substr(0, 1);  // a first character longer than the room: its first byte
  std::string temporary = ".";
  temporary += kept;
  temporary += kTemporaryMark;
  temporary += TemporaryNameDigits(random());
  return temporary;
}

// Where the temporary file is made, written and renamed: the folder (open
// for the *at calls), the temporary file's name in it, and a path that names
// it for the record of PendingTemporaryFile, which a signal removes.
struct TemporaryPlace {
  int folder = -1;
  std::string name;
  std::string path;
};

// Creates the temporary file in `place.folder`, recorded in `pending` so that
// a signal at any moment finds it; -1 with `error` set when it cannot.
int CreateTemporary(const std::filesystem::path& target, mode_t mode, TemporaryPlace& place,
                    PendingTemporaryFile& pending, std::error_code& error) {
  const FolderAndName split = SplitTarget(target);
  // The target's own path may be as long as a path can be; the temporary
  // file's path is not allowed to be longer. Where even the shortest
  // temporary name would make it so, the file is named through the open
  // folder.
  const std::size_t folderPart = target.native().size() - split.name.size();
  const bool pathFits = folderPart + kShortestTemporaryName <= kLongestPath;
  const std::size_t longest = pathFits ? std::min(kLongestName, kLongestPath - folderPart) : kLongestName;
  const std::string folderPrefix = pathFits ? target.native().substr(0, folderPart)
                                            : "/proc/self/fd/" + std::to_string(place.folder) + "/";
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    place.name = TemporaryNameFor(split.name, longest, random);
    place.path = folderPrefix + place.name;
    const int descriptor = pending.Create(place.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    error = LastError();
    if (error.value() != EEXIST) break;
  }
  return -1;
}

// Makes the rename itself durable; a failure here loses nothing that is
// already visible, so it is not reported.
void SyncFolder(int folder) {
  if (const int handle = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); handle >= 0) {
    fsync(handle);
    close(handle);
  }
}

}  // namespace

std::optional<mode_t> ReplacementMode(const struct stat* existing, uid_t user, ReplacedPermissions permissions) {
  if (permissions == ReplacedPermissions::kPrivate) return kPrivateMode;
  if (existing != nullptr && S_ISREG(existing->st_mode) && existing->st_uid == user)
    return existing->st_mode & kPermissionBits;
  return std::nullopt;
}

std::optional<gid_t> ReplacementGroup(const struct stat* existing, ReplacedPermissions permissions) {
  if (permissions == ReplacedPermissions::kPrivate || existing == nullptr || !S_ISREG(existing->st_mode))
    return std::nullopt;
  return existing->st_gid;
}

bool NamesNonRegularFile(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

std::error_code NotARegularFileError() {
  static const ReplacementErrors category;
  return {1, category};
}

std::error_code ReplacementRefusal(const std::filesystem::path& target) {
  if (NamesNonRegularFile(target)) return NotARegularFileError();
  struct stat existing {};
  if (lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return {};
  // As cp would refuse it: a file the user may not write is not the user's
  // to replace, even where the folder would let the name be taken.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
    return LastError();
  return {};
}

bool IsReplacementTemporaryName(std::string_view fileName) {
  if (fileName.size() < kShortestTemporaryName || fileName.front() != '.') return false;
  const std::string_view digits = fileName.substr(fileName.size() - kTemporaryNameDigits);
  const std::string_view mark = fileName.substr(fileName.size() - kTemporaryNameDigits - kTemporaryMark.size(),
                                                kTemporaryMark.size());
  return mark == kTemporaryMark && AreTemporaryNameDigits(digits);
}

std::error_code ReplaceFileContents(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                                    ReplacedPermissions permissions, const std::atomic<bool>* abandon) {
  const std::error_code abandoned = std::make_error_code(std::errc::operation_canceled);
  if (Abandoned(abandon)) return abandoned;
  // What the name leads to decides whether it may be replaced at all; what
  // lies at the name itself decides the new file's permissions and group.
  if (permissions == ReplacedPermissions::kInherit)
    if (const std::error_code refusal = ReplacementRefusal(target)) return refusal;
  struct stat existing {};
  const bool exists = lstat(target.c_str(), &existing) == 0;

  RemoveStaleTemporaryFilesOnce(target.parent_path());
  // Every step names its file through the folder, so that the temporary file
  // and the target are in one folder whatever happens to the path meanwhile.
  const Descriptor folder(open(SplitTarget(target).folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return LastError();
  TemporaryPlace place;
  place.folder = folder.get();
  std::error_code error;
  PendingTemporaryFile pending;
  const mode_t createdMode = permissions == ReplacedPermissions::kPrivate ? kPrivateMode : 0666;
  const int descriptor = CreateTemporary(target, createdMode, place, pending, error);
  if (descriptor < 0) return error;
  // A group the user may not give the file stays the user's own.
  if (const auto group = ReplacementGroup(exists ? &existing : nullptr, permissions))
    if (fchown(descriptor, static_cast<uid_t>(-1), *group) != 0 && errno != EPERM) error = LastError();
  if (const auto mode = ReplacementMode(exists ? &existing : nullptr, geteuid(), permissions))
    if (!error && fchmod(descriptor, *mode) != 0) error = LastError();

  // Asked between the pieces and once more before the rename, the last
  // moment at which the target is still as it was.
  for (const std::string_view piece : pieces)
    if (!error) error = Abandoned(abandon) ? abandoned : WriteAllToFile(descriptor, piece);
  if (!error && fsync(descriptor) != 0) error = LastError();
  if (close(descriptor) != 0 && !error) error = LastError();
  if (!error && Abandoned(abandon)) error = abandoned;
  const std::string targetName = SplitTarget(target).name;
  if (!error && renameat(folder.get(), place.name.c_str(), folder.get(), targetName.c_str()) != 0) error = LastError();
  if (error) unlinkat(folder.get(), place.name.c_str(), 0);
  pending.Disarm();
  if (error) return error;
  SyncFolder(folder.get());
  return {};
}

}  // namespace tarsel::platform
