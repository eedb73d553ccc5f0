/*
 * Implements the batch list shared by the GUI, the batch thread and the preview thread. One mutex
 * guards the entries, the list number, the output folder, the extension map and the set of result
 * names given so far, and every accessor copies what it returns while holding it. The batch state
 * is an atomic, and several transitions here change it only from one expected state by
 * compare-and-swap. Clearing stops and joins the threads before it takes the lock. Emptying the
 * list by any route drops the output folder and the given names, so the next list starts fresh.
 */
#include "batch/batch_queue.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "batch/output_names.h"

namespace tarsel {

const char* BatchStateName(BatchState state) {
  switch (state) {
    case BatchState::kIdle: return "idle";
    case BatchState::kListed: return "listed";
    case BatchState::kRunning: return "running";
    case BatchState::kInterrupted: return "interrupted";
    case BatchState::kCancelled: return "cancelled";
    case BatchState::kComplete: return "complete";
  }
  // Reached only for a value outside the enumerators, such as one cast from an int.
  return "unknown";
}

std::ostream& operator<<(std::ostream& stream, BatchState state) { return stream << BatchStateName(state); }

BatchQueue::~BatchQueue() { StopThreads(); }

void BatchQueue::StopThreads() {
  // Set before any join, so the preview thread is told to stop even while the batch thread is
  // being joined first.
  stopPreviews = true;
  if (batchThread.joinable()) {
    BatchState running = BatchState::kRunning;
    // Only a running batch is turned idle; a cancelled, interrupted or complete state is kept. The
    // batch thread's loop ends at its next look at the state.
    state.compare_exchange_strong(running, BatchState::kIdle);
    JoinBatchThread(batchThread);
  }
  JoinPreviewThread();
}

void BatchQueue::AddFile(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->path.native() == path.native(); });
  if (listed) return;
  // The number moves only when the first entry arrives. For example, a list numbered 1 that is
  // cleared and given one photo becomes list 2.
  if (entries_.empty()) ++listNumber_;
  entries_.push_back(std::make_shared<BatchImage>(std::move(path)));
  BatchState complete = BatchState::kComplete;
  // Only a complete batch turns resumable, so a resume picks up the new waiting entry; a listed,
  // running or cancelled state stays.
  state.compare_exchange_strong(complete, BatchState::kInterrupted);
}

void BatchQueue::JoinPreviewThread() {
  if (!previewThread.joinable()) return;
  stopPreviews = true;
  JoinBatchThread(previewThread);
}

void BatchQueue::Clear() {
  // The threads go first: the batch thread's run must end before the list it
  // was started on disappears, and neither may be joined under the mutex.
  StopThreads();
  std::lock_guard lock(mutex_);
  const bool listed = !entries_.empty();
  // Each thumbnail goes to the release list before the entries, which may be the last owners, are
  // dropped.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) ReleaseThumbnail(**entry);
  entries_.clear();
  ForgetResultsWhenEmpty();
  if (listed) state = BatchState::kIdle;
}

BatchEntries BatchQueue::Snapshot() const {
  std::lock_guard lock(mutex_);
  // Copies the shared pointers, so the entries outlive a removal while the caller works on them.
  return entries_;
}

std::uint64_t BatchQueue::ListNumber() const {
  std::lock_guard lock(mutex_);
  return listNumber_;
}

std::size_t BatchQueue::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::shared_ptr<BatchImage> BatchQueue::EntryAt(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < entries_.size() ? entries_[index] : nullptr;
}

bool BatchQueue::Contains(const BatchImage& entry) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& listed) { return listed.get() == &entry; });
}

std::shared_ptr<BatchImage> BatchQueue::RemoveEntry(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->path.native() == path.native(); });
  if (found == entries_.end()) return nullptr;
  std::shared_ptr<BatchImage> removed = *found;
  // Only the first match's thumbnail is released. AddFile is the only place that appends, and it
  // keeps paths unique, so there is at most one match.
  ReleaseThumbnail(*removed);
  RemoveBatchEntry(entries_, path);
  ForgetResultsWhenEmpty();
  return removed;
}

void BatchQueue::ReleaseThumbnail(BatchImage& entry) {
  if (releaseList_ != nullptr) {
    entry.thumbnail.Clear(*releaseList_);
  } else {
    // The local list is destroyed at the end of this branch, taking the thumbnail with it.
    TextureReleaseList dropped;  // no window: nothing on a GPU to release
    entry.thumbnail.Clear(dropped);
  }
}

bool BatchQueue::RemoveEntry(const BatchImage& entry) {
  std::lock_guard lock(mutex_);
  // Unlike removal by path, this leaves the entry's thumbnail in place.
  const bool removed = std::erase_if(entries_, [&](const auto& listed) { return listed.get() == &entry; }) > 0;
  ForgetResultsWhenEmpty();
  return removed;
}

void BatchQueue::ForgetResultsWhenEmpty() {
  if (!entries_.empty()) return;
  outputFolder_.clear();
  givenResultNames_.clear();
}

std::filesystem::path BatchQueue::OutputFolder() const {
  std::lock_guard lock(mutex_);
  return outputFolder_;
}

void BatchQueue::SetOutputFolder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  outputFolder_ = std::move(folder);
}

std::filesystem::path BatchQueue::EnsureOutputFolder() {
  std::lock_guard lock(mutex_);
  ChooseOutputFolder();
  return outputFolder_;
}

void BatchQueue::ChooseOutputFolder() {
  // Once chosen, the folder stays even if the first photo is removed later. For example,
  // "/p/a.jpg" gives "/p/Retouched".
  if (outputFolder_.empty() && !entries_.empty()) outputFolder_ = DefaultBatchOutputFolder(entries_.front()->path);
}

BatchQueue::NamedResults BatchQueue::NameResults() {
  std::lock_guard lock(mutex_);
  ChooseOutputFolder();
  // Entries, outputs and folder are taken under one lock, so outputs[i] always belongs to
  // entries[i].
  NamedResults named{entries_, {}, outputFolder_};
  named.outputs.reserve(entries_.size());
  for (const auto& entry : entries_) {
    // givenResultNames_ outlives removals, so names are never reused within one list. For example,
    // two "a.jpg" get "a.jpg" and "a (2).jpg"; if the first is removed and a third "a.jpg" is
    // added, it gets "a (3).jpg".
    if (entry->resultName.empty()) entry->resultName = FreeResultName(entry->path, extensionMap_, givenResultNames_);
    named.outputs.push_back(outputFolder_ / entry->resultName);
  }
  return named;
}

ExtensionMap BatchQueue::GetExtensionMap() const {
  std::lock_guard lock(mutex_);
  return extensionMap_;
}

void BatchQueue::SetExtensionMap(ExtensionMap map) {
  std::lock_guard lock(mutex_);
  extensionMap_ = std::move(map);
}

void JoinBatchThread(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                            "a thread cannot join itself");
  thread.join();
}

std::filesystem::path DefaultBatchOutputFolder(const std::filesystem::path& firstPhoto) {
  // A bare file name has an empty parent, which yields "Retouched" relative to the working folder.
  return firstPhoto.parent_path() / "Retouched";
}

}  // namespace tarsel
