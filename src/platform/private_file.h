// Files that the program keeps for itself under fixed names: the endpoint
// cache and the log in the user's cache folder, the cloud service's cache in
// the data folder. A link is never followed, and
// only a regular file of this user that no one else may read or write is
// trusted: anything else under the name counts as absent, so that no other
// user can plant or alter what the program reads. They are written whole
// with mode 0600.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarsel::platform {

// A regular file of this user (what `status`, taken without following a
// link, describes).
bool IsOwnRegularFile(const struct stat& status);

// The one rule: a regular file of this user without any permission for the
// group or others.
bool IsTrustedPrivateFile(const struct stat& status);

struct PrivateFileStatus {
  enum State { kAbsent, kPresent, kUnknown } state = kAbsent;
  std::chrono::system_clock::time_point modified;  // kPresent only
  std::error_code error;                           // kUnknown only: why the test failed
};

// What lies at `path`: kPresent for a trusted file, with its modification
// time; kAbsent when nothing is there or what is there is not trusted;
// kUnknown when the test itself failed (no permission, an I/O error).
PrivateFileStatus StatPrivateFile(const std::filesystem::path& path);

// Reads the whole trusted file at `path` into `bytes`, without blocking on
// a FIFO. An untrusted file fails like a missing one (no such file); one
// larger than `maxBytes` fails with std::errc::file_too_large. On failure
// `bytes` is empty.
std::error_code ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file at `path` with `bytes` as a whole (a crash keeps the old
// file) with mode 0600; a link or another user's file at the name is
// replaced, never written through.
std::error_code WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the private file at `path`, creating it with mode 0600.
// A file of this user that others may read or write is made 0600 first; a
// link (a hard link too), a FIFO, another user's file or anything else is
// left alone and the append fails, as it does when the file cannot be opened
// or written.
bool AppendToPrivateFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarsel::platform
