// A private folder for the temporary files of one running process, held with
// a lock while it exists. A process that is killed cannot remove its folder,
// but its lock goes with it: the next process that makes a folder of the same
// kind removes every one that no running process holds.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tarsel::platform {

class ProcessFolder {
 public:
  ProcessFolder() = default;
  // Removes the folder with everything in it.
  ~ProcessFolder();
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;

  // Makes "<prefix><6 random characters>" in `parent` with mode 0700, after
  // removing the folders of this user there whose names have the prefix and
  // that no process holds. The reason when it cannot.
  std::error_code Make(const std::filesystem::path& parent, const std::string& prefix);

  // Empty until made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_ = -1;
};

}  // namespace tarsel::platform
