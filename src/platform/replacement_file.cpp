#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace {

constexpr int kNameAttempts = 16;

std::error_code LastError() { return {errno, std::generic_category()}; }

// A hidden name beside the target that no other writer uses.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::mt19937_64& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp-";
  for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4) name += kDigits[bits & 15];
  return target.parent_path() / name;
}

// Creates the temporary file; -1 with `error` set when it cannot.
int CreateTemporary(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temporary,
                    std::error_code& error) {
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(target, random);
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    error = LastError();
    if (error.value() != EEXIST) break;
  }
  return -1;
}

}  // namespace

std::error_code ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes, mode_t newFileMode) {
  std::filesystem::path temporary;
  std::error_code error;
  const int descriptor = CreateTemporary(target, newFileMode, temporary, error);
  if (descriptor < 0) return error;
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(descriptor, existing.st_mode & 07777);

  error = WriteAllToFile(descriptor, bytes);
  if (!error && fsync(descriptor) != 0) error = LastError();
  if (close(descriptor) != 0 && !error) error = LastError();
  if (!error && std::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable; a failure here loses nothing that is
  // already visible, so it is not reported.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); handle >= 0) {
    fsync(handle);
    close(handle);
  }
  return {};
}

}  // namespace tarsel::platform
