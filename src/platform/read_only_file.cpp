/*
 * Opens a path without blocking and keeps the descriptor only when fstat shows a regular file,
 * recording its size at that moment. Read and ReadAt both use pread, so the descriptor's own
 * offset never moves; Read advances position_, which is kept by this class. Seek only changes
 * position_. Close resets every field, and Open calls it first.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarsel::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::filesystem::path& path, std::string* reason) {
  // Closing first means a failed Open leaves the object closed rather than holding the previous
  // file.
  Close();
  // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    // When fstat fails, the zeroed status is not a folder, so the reason given is "not a regular
    // file".
    if (reason) *reason = S_ISDIR(status.st_mode) ? "is a folder" : "not a regular file";
    ::close(descriptor);
    return false;
  }
  // Reads of a regular file never block; plain blocking mode from here on.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  descriptor_ = descriptor;
  size_ = status.st_size;
  position_ = 0;
  return true;
}

void ReadOnlyFile::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  size_ = 0;
  position_ = 0;
}

std::size_t ReadOnlyFile::Read(void* buffer, std::size_t count) {
  if (descriptor_ < 0) return 0;
  std::size_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < count) {
    // Reading at position_ + done lets a retry continue where the previous piece ended.
    const ssize_t got = ::pread(descriptor_, bytes + done, count - done, position_ + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error ends the loop with a short count instead of failing.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Only the bytes actually read move the position: asking for 100 at 950 in a 1000-byte file
  // returns 50 and leaves position_ at 1000.
  position_ += static_cast<std::int64_t>(done);
  return done;
}

bool ReadOnlyFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  if (descriptor_ < 0 || offset < 0) return false;
  std::size_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (done < count) {
    const ssize_t got = ::pread(descriptor_, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // A short read returns false even though part of the buffer may already be filled.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadOnlyFile::Seek(std::int64_t offset, int whence) {
  if (descriptor_ < 0) return false;
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = size_; break;
    default: return false;
  }
  // The overflow test runs before the sum is formed. Positions past the end are allowed, and reads
  // there return 0. With size 1000, SEEK_END with -10 gives 990.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return false;
  position_ = base + offset;
  return true;
}

std::string ReadOnlyFile::PathOfOpenFile() const {
  if (descriptor_ < 0) return {};
  // The number is this descriptor's, so the path stays valid only while the file is open.
  return "/proc/self/fd/" + std::to_string(descriptor_);
}

}  // namespace tarsel::platform
