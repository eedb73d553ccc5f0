// One photo of the batch list. Entries are shared objects: the batch thread,
// the batch-preview thread and the strip each hold the entries they work on,
// so an entry stays valid while others are appended to or removed from the
// list. The path and file name never change; everything else may be read by
// any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarsel {

// State of one entry. The batch thread processes only waiting entries.
enum BatchEntryState : int {
  kEntryWaiting = 0,
  kEntryProcessing = 1,  // loaded and processed by the batch thread
  kEntryProcessed = 2,   // its result is being saved
  kEntryNotSaved = 3,
  kEntrySaved = 4,
};

// The strip's picture of an entry: RGBA float pixels in the monitor's
// colours, top row first.
struct ThumbnailPixels {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;
};

class BatchImage {
 public:
  explicit BatchImage(std::filesystem::path photoPath);
  BatchImage(const BatchImage&) = delete;
  BatchImage& operator=(const BatchImage&) = delete;

  const std::filesystem::path path;  // unique within the list (exact bytes)
  const std::string fileName;        // shown under the thumbnail

  std::shared_ptr<const ThumbnailPixels> Thumbnail() const;
  bool HasThumbnail() const { return Thumbnail() != nullptr; }
  // Stores the thumbnail and its size together.
  void SetThumbnail(std::shared_ptr<const ThumbnailPixels> thumbnail);
  // Empties the thumbnail (size 0 × 0) and hands it back.
  std::shared_ptr<const ThumbnailPixels> TakeThumbnail();

  std::atomic<int> thumbWidth{0};
  std::atomic<int> thumbHeight{0};
  std::atomic<bool> loadFailed{false};  // its file could not be loaded for the thumbnail
  std::atomic<int> state{kEntryWaiting};
  std::atomic<bool> selected{false};  // the photo that was opened from the strip

 private:
  mutable std::mutex thumbnailMutex_;
  std::shared_ptr<const ThumbnailPixels> thumbnail_;
};

using BatchEntries = std::vector<std::shared_ptr<BatchImage>>;

// Removes every entry whose path is exactly `path` (byte for byte), keeping
// the order of the others. The removed entries' thumbnails are not touched.
void RemoveBatchEntry(BatchEntries& entries, const std::filesystem::path& path);

}  // namespace tarsel
