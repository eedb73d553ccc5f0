// The batch list: the photos processed one after another, the batch state
// that every screen and both batch threads read, the two thread slots, the
// output folder and the extension map that name the results, and the
// requests the strip leaves for the next frame.
//
// The mutex guards the list itself, the output folder, the extension map and
// the result names. Nobody keeps a reference into the list: readers take a
// snapshot of the shared entries under the mutex and work on that. No thread
// is joined while the mutex is held.
//
// The output folder and the result names belong to one list: they are chosen
// for it and forgotten when it is emptied, so that the next list's results go
// beside its own photos.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_image.h"

namespace tarsel {

// What the batch list is doing. The values are those that the batch thread,
// the previews and every screen agree on.
enum class BatchState : int {
  kIdle = 0,         // nothing listed
  kListed = 2,       // listed, not started
  kRunning = 3,      // the batch thread works through the list
  kInterrupted = 4,  // stopped by an error or a resolution change; resumable
  kCancelled = 5,
  kComplete = 6,
};
// "idle", "listed", …: the state's name, for messages and test output.
const char* BatchStateName(BatchState state);
std::ostream& operator<<(std::ostream& stream, BatchState state);

// Replacement extensions of the results (without the dot), by lower-case
// extension; "*" applies to every other one. Keys order by their bytes.
using ExtensionMap = std::map<std::string, std::string>;

class BatchQueue {
 public:
  // Thumbnails that leave the list go to `releaseList` (when there is one),
  // for the GUI thread to release.
  explicit BatchQueue(TextureReleaseList* releaseList) : releaseList_(releaseList) {}
  // Stops and joins whatever thread is still attached: a running batch is
  // ended at its next check, the previews before their next entry.
  ~BatchQueue();
  BatchQueue(const BatchQueue&) = delete;
  BatchQueue& operator=(const BatchQueue&) = delete;

  // Appends a waiting entry for `path` unless that exact path is listed. A
  // complete batch becomes resumable, so a resume processes the new entry.
  void AddFile(std::filesystem::path path);

  // Asks the batch-preview thread to stop and joins it. Called from that
  // thread itself it throws std::system_error (resource deadlock).
  void JoinPreviewThread();

  // Ends a running batch at its next check and joins the batch thread, stops
  // and joins the batch-preview thread, hands every thumbnail to the release
  // list and empties the list, forgetting its output folder and result names.
  // The batch state becomes idle when there were entries; an empty list
  // leaves it as it was.
  void Clear();

  // Which list this is: a new number whenever a photo is added to an empty
  // list, so that a list cleared and filled again counts as a new one.
  std::uint64_t ListNumber() const;

  // The entries as they are now.
  BatchEntries Snapshot() const;
  std::size_t Size() const;
  bool Empty() const { return Size() == 0; }
  // The entry at `index` now; none past the end.
  std::shared_ptr<BatchImage> EntryAt(std::size_t index) const;
  // Whether `entry` itself (not only its path) is still listed.
  bool Contains(const BatchImage& entry) const;

  // Takes every entry with exactly this path out of the list and hands back
  // the first of them (none when the path is not listed), its thumbnail
  // already handed to the release list. The last entry out takes the list's
  // output folder and result names with it.
  std::shared_ptr<BatchImage> RemoveEntry(const std::filesystem::path& path);
  // Takes `entry` itself out of the list; false when it was not listed.
  bool RemoveEntry(const BatchImage& entry);

  std::filesystem::path OutputFolder() const;
  void SetOutputFolder(std::filesystem::path folder);
  // The output folder, chosen first when none was: the "Retouched" folder
  // beside the first listed photo. Empty only while the list is empty.
  std::filesystem::path EnsureOutputFolder();

  // The entries as they are now with the file each one's result goes to
  // (entry i's is outputs[i]) in the output folder (EnsureOutputFolder). An
  // entry without a result name is given the first that no entry of this
  // list was ever given (an entry removed since included: its result may be
  // saved there); a name once given stays the entry's.
  struct NamedResults {
    BatchEntries entries;
    std::vector<std::filesystem::path> outputs;
    std::filesystem::path folder;
  };
  NamedResults NameResults();

  ExtensionMap GetExtensionMap() const;
  void SetExtensionMap(ExtensionMap map);

  std::atomic<BatchState> state{BatchState::kIdle};
  std::thread batchThread;    // runs RunBatch
  // From the batch thread's start to its very last touch of the engine: the
  // photo in the editor is the batch thread's to load and free meanwhile.
  std::atomic<bool> batchThreadActive{false};
  std::thread previewThread;  // runs LoadBatchPreviews
  std::atomic<bool> stopPreviews{false};

  // Requests of the strip for the next frame's deferred actions (GUI thread).
  std::filesystem::path pendingRemovalPath;
  std::atomic<bool> removalRequested{false};
  std::atomic<bool> clearRequested{false};

 private:
  // Ends a running batch and joins both threads; the list is left alone.
  void StopThreads();

  // Hands the entry's thumbnail over for release; called under the mutex.
  void ReleaseThumbnail(BatchImage& entry);
  // The choices made for the list go when its last entry does; called under
  // the mutex.
  void ForgetResultsWhenEmpty();
  // The "Retouched" folder beside the first photo, unless a folder was
  // chosen already; called under the mutex.
  void ChooseOutputFolder();

  TextureReleaseList* const releaseList_;
  mutable std::mutex mutex_;
  BatchEntries entries_;
  std::uint64_t listNumber_ = 0;
  std::filesystem::path outputFolder_;
  ExtensionMap extensionMap_;
  std::set<std::string> givenResultNames_;  // case-folded, as FreeResultName compares them
};

// Joins `thread` when it holds one. From that thread itself it throws
// std::system_error (resource deadlock) instead of waiting for ever.
void JoinBatchThread(std::thread& thread);

// The folder a batch writes to when none was chosen: "Retouched" beside the
// photo at `firstPhoto`.
std::filesystem::path DefaultBatchOutputFolder(const std::filesystem::path& firstPhoto);

}  // namespace tarsel
