// One photo of the batch list. Entries are shared objects: the batch thread,
// the batch-preview thread and the strip each hold the entries they work on,
// so an entry stays valid while others are appended to or removed from the
// list. The path and file name never change; everything else may be read by
// any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pixels/texture_slot.h"

namespace tarsel {

// State of one entry. The batch thread processes only waiting entries.
enum BatchEntryState : int {
  kEntryWaiting = 0,
  kEntryProcessing = 1,  // loaded and processed by the batch thread
  kEntryProcessed = 2,   // its result is being saved
  kEntryNotSaved = 3,
  kEntrySaved = 4,
};

class BatchImage {
 public:
  explicit BatchImage(std::filesystem::path photoPath);
  BatchImage(const BatchImage&) = delete;
  BatchImage& operator=(const BatchImage&) = delete;

  const std::filesystem::path path;  // unique within the list (exact bytes)
  const std::string fileName;        // shown under the thumbnail

  // The strip's picture of the photo, in the monitor's colours; its size is
  // thumbWidth × thumbHeight. A thumbnail taken out of the slot goes to the
  // engine's texture release list.
  TextureSlot thumbnail;
  bool HasThumbnail() const { return !thumbnail.Empty(); }
  std::atomic<int> thumbWidth{0};
  std::atomic<int> thumbHeight{0};
  std::atomic<bool> loadFailed{false};  // its file could not be loaded for the thumbnail
  std::atomic<int> state{kEntryWaiting};
  std::atomic<bool> selected{false};  // the photo that was opened from the strip
  // The file name of its result in the batch's output folder: given by the
  // batch list (under its mutex) before the first run that saves it, and
  // kept, so that no later run hands it to another photo.
  std::string resultName;
};

using BatchEntries = std::vector<std::shared_ptr<BatchImage>>;

// Removes every entry whose path is exactly `path` (byte for byte), keeping
// the order of the others. The removed entries' thumbnails are not touched.
void RemoveBatchEntry(BatchEntries& entries, const std::filesystem::path& path);

}  // namespace tarsel
