#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace tarsel::platform {
namespace {

constexpr int kNameAttempts = 16;

std::string ErrorText(int error) { return std::strerror(error); }

// A hidden name that no other writer uses: the target's name with a random
// suffix.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::mt19937_64& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix = ".tmp-";
  for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4) suffix += kDigits[bits & 15];
  return target.parent_path() / ("." + target.filename().string() + suffix);
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Create(const std::filesystem::path& target, std::string& reason) {
  Discard();
  target_ = target;
  std::mt19937_64 random{std::random_device{}()};
  int descriptor = -1;
  int error = 0;
  for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
    temporary_ = TemporaryNameFor(target, random);
    // 0666 lets the user's umask decide, as for any new file.
    descriptor = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = errno;
    if (descriptor < 0 && error != EEXIST) break;
  }
  if (descriptor < 0) {
    temporary_.clear();
    reason = "Cannot create a file in the folder of " + target.string() + ": " + ErrorText(error);
    return false;
  }
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(descriptor, existing.st_mode & 07777);
  stream_ = fdopen(descriptor, "w+b");
  if (stream_ == nullptr) {
    error = errno;
    close(descriptor);
    Discard();
    reason = "Cannot write " + target.string() + ": " + ErrorText(error);
    return false;
  }
  return true;
}

bool ReplacementFile::Commit(std::string& reason) {
  if (stream_ == nullptr) {
    reason = "Cannot write " + target_.string() + ": the file was not created";
    return false;
  }
  int error = 0;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno != 0 ? errno : EIO;
  if (error == 0 && fsync(fileno(stream_)) != 0) error = errno;
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (error == 0 && closed != 0) error = errno;
  if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    reason = "Cannot write " + target_.string() + ": " + ErrorText(error);
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tarsel::platform
