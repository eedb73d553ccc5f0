// The temporary files being written at this moment, so that a termination
// signal can remove them before the process ends: a run that is stopped
// must not leave full-size hidden files behind.
#pragma once

#include <sys/types.h>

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

  // Makes the file: open(2) of `path` with `flags` (O_CREAT among them) and
  // `mode`, the name recorded from before the file exists and kept recorded
  // when it was made. A termination signal meanwhile, on whatever thread,
  // finds the file: the handler waits for a file being made on another
  // thread, and none is begun once a handler runs (ECANCELED). The
  // descriptor, or -1 with errno set and nothing recorded.
  int Create(const std::filesystem::path& path, int flags, mode_t mode);

 private:
  int slot_ = -1;
};

// Removes every recorded file, once the files being made on other threads
// exist. Safe to call from a signal handler, only as the process is about to
// end: the records it took stay taken, and no file is made afterwards.
void RemovePendingTemporaryFiles();

}  // namespace tarsel::platform
