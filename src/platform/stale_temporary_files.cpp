/*
 * Scans a folder and unlinks ReplaceFileContents temporaries that lstat shows pass
 * IsOwnRegularFile and are older than kStaleTemporaryAge; the Once variant keeps a process-wide
 * set of absolute folder paths so each folder is scanned at most once.
 */
#include "platform/stale_temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

#include "platform/file_times.h"
#include "platform/private_file.h"
#include "platform/replacement_file.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

int RemoveStaleTemporaryFiles(const fs::path& folder, std::chrono::system_clock::time_point now) {
  int removed = 0;
  std::error_code error;
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  // A listing error, at the start or midway, ends the scan with the count so far.
  for (fs::directory_iterator entry(listed, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path path = entry->path();
    if (!IsReplacementTemporaryName(path.filename().native())) continue;
    struct stat status {};
    // lstat judges a link by itself, never its target.
    if (lstat(path.c_str(), &status) != 0 || !IsOwnRegularFile(status)) continue;
    // A file exactly 24 hours old stays.
    if (now - ModificationTime(status) <= kStaleTemporaryAge) continue;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

void RemoveStaleTemporaryFilesOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> looked;
  std::error_code error;
  // "dir" and "dir/." give one key.
  fs::path key = fs::absolute(folder.empty() ? fs::path(".") : folder, error).lexically_normal();
  if (error) return;
  {
    std::lock_guard lock(mutex);
    // The scan runs unlocked, so another caller for this folder returns even before it ends.
    if (!looked.insert(std::move(key)).second) return;
  }
  RemoveStaleTemporaryFiles(folder, std::chrono::system_clock::now());
}

}  // namespace tarsel::platform
