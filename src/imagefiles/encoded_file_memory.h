// An encoded file built in memory by FreeImage's writers, before it goes to
// the disk. Encoders seek as well as write: libtiff places each directory and
// each tag's data on an even offset by seeking past the end of what it has
// written. The bytes skipped that way read as zeros here, as they would in a
// file on a disk; FreeImage's own memory stream leaves them as whatever its
// reallocated block held, which then ended up in the user's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <FreeImage.h>

namespace tarsel {

class EncodedFileMemory {
 public:
  EncodedFileMemory() = default;
  EncodedFileMemory(const EncodedFileMemory&) = delete;
  EncodedFileMemory& operator=(const EncodedFileMemory&) = delete;

  // Encodes `bitmap` as `format` with the writer's `flags` into this memory
  // (replacing what it held). False when the writer fails or memory runs out.
  bool Save(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags);

  // Empties the file, to be written anew with Write and Seek.
  void Reset() { size_ = position_ = 0; }
  // Makes room for a file of `bytes` at once, where its size is known ahead.
  // False when memory runs out.
  bool Reserve(std::size_t bytes);

  // The file's bytes so far: every byte up to the furthest one written, the
  // ones never written as zeros.
  std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }

  // The stream operations behind FreeImage's I/O procedures, for a writer
  // and for tests. Write puts `count` bytes at the position and moves it on
  // (false when memory runs out: nothing is written); Seek moves the
  // position anywhere from 0 on, also beyond the end; Read copies what lies
  // at the position, at most up to the end.
  bool Write(const void* bytes, std::size_t count);
  bool Seek(long offset, int origin);
  std::size_t Read(void* bytes, std::size_t count);
  long Tell() const { return static_cast<long>(position_); }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace tarsel
