// A file opened for reading that is known to be a regular file. Opening never
// blocks: a folder, a FIFO, a socket or a device named like a photo is
// refused at once instead of hanging the caller or feeding a decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tarsel::platform {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens `path` for reading. False, with the file closed, when it cannot be
  // opened or is not a regular file; `reason` then tells why in a few words.
  bool Open(const std::filesystem::path& path, std::string* reason = nullptr);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // The size at the time of opening.
  std::int64_t Size() const { return size_; }
  // Reads up to `count` bytes at the current position; the bytes read (0 at
  // the end or on an error).
  std::size_t Read(void* buffer, std::size_t count);
  // Reads exactly `count` bytes at `offset`, not moving the current
  // position; false on a short read.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;
  // Moves the current position like fseek (SEEK_SET, SEEK_CUR, SEEK_END);
  // false when the position would be invalid.
  bool Seek(std::int64_t offset, int whence);
  std::int64_t Tell() const { return position_; }

  // A path that names this very file for as long as it stays open, for
  // libraries that only open by path: even if the original path is replaced
  // meanwhile, they read what was checked here.
  std::string PathOfOpenFile() const;

 private:
  int descriptor_ = -1;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace tarsel::platform
