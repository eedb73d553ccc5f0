#include "platform/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/stale_temporary_files.h"
#include "platform/temporary_files.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomDigits = 12;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kPrivateMode = 0600;

std::error_code LastError() { return {errno, std::generic_category()}; }

class ReplacementErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "replacement"; }
  std::string message(int) const override { return "not a regular file"; }
};

// A hidden name beside the target that no other writer uses.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::mt19937_64& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".";
  name += target.filename().string();
  name += kTemporaryMark;
  for (std::uint64_t bits = random(), i = 0; i < kRandomDigits; ++i, bits >>= 4) name += kDigits[bits & 15];
  return target.parent_path() / name;
}

// Creates the temporary file, recorded in `pending` so that a signal at any
// moment finds it; -1 with `error` set when it cannot.
int CreateTemporary(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temporary,
                    PendingTemporaryFile& pending, std::error_code& error) {
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(target, random);
    const int descriptor = pending.Create(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    error = LastError();
    if (error.value() != EEXIST) break;
  }
  return -1;
}

void SyncFolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); handle >= 0) {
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

bool NamesNonRegularFile(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

std::error_code NotARegularFileError() {
  static const ReplacementErrors category;
  return {1, category};
}

bool IsReplacementTemporaryName(std::string_view fileName) {
  if (fileName.size() < 1 + 1 + kTemporaryMark.size() + kRandomDigits || fileName.front() != '.') return false;
  const std::string_view digits = fileName.substr(fileName.size() - kRandomDigits);
  const std::string_view mark = fileName.substr(fileName.size() - kRandomDigits - kTemporaryMark.size(),
                                                kTemporaryMark.size());
  return mark == kTemporaryMark && digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::error_code ReplaceFileContents(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                                    ReplacedPermissions permissions, const std::atomic<bool>* abandon) {
  const std::error_code abandoned = std::make_error_code(std::errc::operation_canceled);
  if (Abandoned(abandon)) return abandoned;
  // What the name leads to decides whether it may be replaced at all; what
  // lies at the name itself decides the new file's permissions.
  if (permissions == ReplacedPermissions::kInherit && NamesNonRegularFile(target)) return NotARegularFileError();
  struct stat existing {};
  const bool exists = lstat(target.c_str(), &existing) == 0;

  RemoveStaleTemporaryFilesOnce(target.parent_path());
  std::filesystem::path temporary;
  std::error_code error;
  PendingTemporaryFile pending;
  const mode_t createdMode = permissions == ReplacedPermissions::kPrivate ? kPrivateMode : 0666;
  const int descriptor = CreateTemporary(target, createdMode, temporary, pending, error);
  if (descriptor < 0) return error;
  if (const auto mode = ReplacementMode(exists ? &existing : nullptr, geteuid(), permissions))
    if (fchmod(descriptor, *mode) != 0) error = LastError();

  // Asked between the pieces and once more before the rename, the last
  // moment at which the target is still as it was.
  for (const std::string_view piece : pieces)
    if (!error) error = Abandoned(abandon) ? abandoned : WriteAllToFile(descriptor, piece);
  if (!error && fsync(descriptor) != 0) error = LastError();
  if (close(descriptor) != 0 && !error) error = LastError();
  if (!error && Abandoned(abandon)) error = abandoned;
  if (!error && std::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) unlink(temporary.c_str());
  pending.Disarm();
  if (error) return error;
  // Make the rename itself durable; a failure here loses nothing that is
  // already visible, so it is not reported.
  SyncFolderOf(target);
  return {};
}

}  // namespace tarsel::platform
