// A file that replaces its target only once it is complete. It is written
// under a temporary name in the target's folder and renamed over the target
// by Commit; until then, and whenever something fails, the target stays as
// it was. An uncommitted temporary file is removed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarsel::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file beside `target`, with the target's
  // permissions when it exists (else the usual ones for a new file). False,
  // with `reason`, when it cannot be created.
  bool Create(const std::filesystem::path& target, std::string& reason);

  // Appends `bytes`. False, with `reason`, when they cannot all be written.
  bool Write(std::string_view bytes, std::string& reason);

  // Flushes the file to the disk and renames it over the target. False, with
  // `reason` and the temporary file removed, when any step fails.
  bool Commit(std::string& reason);

  // Removes the temporary file without touching the target.
  void Discard();

 private:
  std::string Failure(int error) const;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int descriptor_ = -1;
};

}  // namespace tarsel::platform
