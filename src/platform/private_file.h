// Files that the program keeps under fixed names in a folder that other users
// may share (the temporary folder). A link is never followed, and only a
// regular file owned by this user is trusted: anything else planted under the
// name counts as absent. Such files are written whole with mode 0600.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarsel::platform {

struct PrivateFileStatus {
  enum State { kAbsent, kPresent, kUnknown } state = kAbsent;
  std::chrono::system_clock::time_point modified;  // kPresent only
  std::error_code error;                           // kUnknown only: why the test failed
};

// What lies at `path`: kPresent for a trusted file, with its modification
// time; kAbsent when nothing is there or what is there is not trusted;
// kUnknown when the test itself failed (no permission, an I/O error).
PrivateFileStatus StatPrivateFile(const std::filesystem::path& path);

// Reads the whole trusted file at `path` into `bytes`. An untrusted file
// fails like a missing one (no such file); one larger than `maxBytes` fails
// with std::errc::file_too_large. On failure `bytes` is empty.
std::error_code ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file at `path` with `bytes` as a whole (a crash keeps the old
// file), created with mode 0600.
std::error_code WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarsel::platform
