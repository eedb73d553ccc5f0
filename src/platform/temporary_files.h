// The temporary files being written at this moment, so that a termination
// signal can remove them before the process ends: a run that is stopped
// must not leave full-size hidden files behind.
#pragma once

#include <atomic>
#include <filesystem>

namespace tarsel::platform {

// One temporary file's name, recorded from before the file is created until
// it has been renamed or removed. A few may be recorded at once (several
// threads writing); beyond that, or for a name longer than PATH_MAX, the file
// is written unrecorded.
class PendingTemporaryFile {
 public:
  PendingTemporaryFile() = default;
  ~PendingTemporaryFile() { Disarm(); }
  PendingTemporaryFile(const PendingTemporaryFile&) = delete;
  PendingTemporaryFile& operator=(const PendingTemporaryFile&) = delete;

  // Records `path` (in place of any name recorded before).
  void Arm(const std::filesystem::path& path);
  void Disarm();

 private:
  int slot_ = -1;
};

// Removes every recorded file. Safe to call from a signal handler; the
// records it took stay taken, as the process is about to end.
void RemovePendingTemporaryFiles();

}  // namespace tarsel::platform
