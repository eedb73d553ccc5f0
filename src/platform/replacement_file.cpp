#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace {

constexpr int kNameAttempts = 16;

// A hidden name that no other writer uses: the target's name with a random
// suffix.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::mt19937_64& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp-";
  for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4) name += kDigits[bits & 15];
  return target.parent_path() / name;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

std::string ReplacementFile::Failure(int error) const {
  return "Cannot write " + target_.string() + ": " + std::strerror(error);
}

bool ReplacementFile::Create(const std::filesystem::path& target, std::string& reason) {
  Discard();
  target_ = target;
  std::mt19937_64 random{std::random_device{}()};
  int error = 0;
  for (int attempt = 0; attempt < kNameAttempts && descriptor_ < 0; ++attempt) {
    temporary_ = TemporaryNameFor(target, random);
    // 0666 lets the user's umask decide, as for any new file.
    descriptor_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = errno;
    if (descriptor_ < 0 && error != EEXIST) break;
  }
  if (descriptor_ < 0) {
    temporary_.clear();
    reason = "Cannot create a file in the folder of " + target.string() + ": " + std::strerror(error);
    return false;
  }
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(descriptor_, existing.st_mode & 07777);
  return true;
}

bool ReplacementFile::Write(std::string_view bytes, std::string& reason) {
  if (descriptor_ < 0) {
    reason = Failure(EBADF);
    return false;
  }
  if (const std::error_code error = WriteAllToFile(descriptor_, bytes)) {
    reason = Failure(error.value());
    Discard();
    return false;
  }
  return true;
}

bool ReplacementFile::Commit(std::string& reason) {
  if (descriptor_ < 0) {
    reason = Failure(EBADF);
    return false;
  }
  int error = 0;
  if (fsync(descriptor_) != 0) error = errno;
  if (close(descriptor_) != 0 && error == 0) error = errno;
  descriptor_ = -1;
  if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    reason = Failure(error);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tarsel::platform
