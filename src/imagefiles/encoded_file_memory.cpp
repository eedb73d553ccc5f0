/*
 * Backs FreeImage's handle-based save with a growable buffer in memory. Save passes FreeImage four
 * procedures that turn the handle back into this object and forward to Read, Write, Seek and Tell.
 * Write grows the buffer through Reserve, zero-fills any gap a seek left past the end, and raises
 * size_ to the furthest byte written. Seek only moves the position. Reset empties the file but
 * keeps the allocation for the next save.
 */
#include "imagefiles/encoded_file_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace tarsel {
namespace {

constexpr std::size_t kFirstCapacity = 64 * 1024;

EncodedFileMemory& MemoryOf(fi_handle handle) { return *static_cast<EncodedFileMemory*>(handle); }

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return 0;
  // Converts bytes back to whole items, and a partly read item counts as none; e.g. size 4 with 10
  // bytes left returns 2.
  return static_cast<unsigned>(MemoryOf(handle).Read(buffer, std::size_t{size} * count) / size);
}

unsigned DLL_CALLCONV WriteProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  // All or nothing: FreeImage sees either every item written or zero.
  return MemoryOf(handle).Write(buffer, std::size_t{size} * count) ? count : 0;
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin) {
  return MemoryOf(handle).Seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV TellProc(fi_handle handle) { return MemoryOf(handle).Tell(); }

}  // namespace

bool EncodedFileMemory::Save(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags) {
  Reset();
  FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
  return FreeImage_SaveToHandle(format, bitmap, &io, static_cast<fi_handle>(this), flags) != FALSE;
}

bool EncodedFileMemory::Reserve(std::size_t bytes) {
  // Growth takes the largest of the request, twice the current capacity and 64 KiB; e.g. capacity
  // 64 KiB and a write ending at 70 KiB gives 128 KiB. With nothrow, running out of memory returns
  // false and the old bytes stay.
  if (bytes <= capacity_) return true;
  // Doubling: an encoder writes many small pieces.
  const std::size_t capacity = std::max({bytes, capacity_ * 2, kFirstCapacity});
  std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[capacity]);
  if (!grown) return false;
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
  return true;
}

bool EncodedFileMemory::Write(const void* bytes, std::size_t count) {
  if (count == 0) return true;
  // Keeps the new end within a long, the type that Tell and Seek report positions in.
  if (count > std::numeric_limits<long>::max() - position_) return false;
  const std::size_t end = position_ + count;
  if (!Reserve(end)) return false;
  // What a seek beyond the end skipped.
  if (position_ > size_) std::memset(data_.get() + size_, 0, position_ - size_);
  std::memcpy(data_.get() + position_, bytes, count);
  position_ = end;
  size_ = std::max(size_, end);
  return true;
}

bool EncodedFileMemory::Seek(long offset, int origin) {
  long base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<long>(position_); break;
    case SEEK_END: base = static_cast<long>(size_); break;
    default: return false;
  }
  long target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
  // A target past size_ is allowed; the next Write fills the gap with zeros.
  position_ = static_cast<std::size_t>(target);
  return true;
}

std::size_t EncodedFileMemory::Read(void* bytes, std::size_t count) {
  // A position left beyond the end by a seek reads nothing.
  if (position_ >= size_) return 0;
  const std::size_t available = std::min(count, size_ - position_);
  std::memcpy(bytes, data_.get() + position_, available);
  position_ += available;
  return available;
}

}  // namespace tarsel
