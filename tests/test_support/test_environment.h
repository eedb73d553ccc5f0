// Shared helpers of the tests. Every test process runs with its settings,
// data and temporary folders redirected into a private folder (see the .cpp),
// so no test touches the real home folder or the user's settings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarsel::test {

// The private folder of this test process (removed when the process ends).
const std::filesystem::path& ProcessSandbox();

// A fresh empty folder inside the sandbox, removed by the destructor.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& hint = "scratch");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Folder of the built executables (bin/), where tarsel and corvane/ lie.
std::filesystem::path BinaryFolder();

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A path of exactly `length` bytes that starts with `base` and ends in a file
// name of `nameLength` bytes ending in `extension`, through folders of at
// most 200 bytes' names, which are made; for the limits of names and paths.
std::filesystem::path MakePathOfLength(const std::filesystem::path& base, std::size_t length, std::size_t nameLength,
                                       const std::string& extension = ".jpg");

}  // namespace tarsel::test
