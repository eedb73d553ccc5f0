#include "batch/batch_image.h"

#include <algorithm>
#include <utility>

#include "app/path_functions.h"

namespace tarsel {

BatchImage::BatchImage(std::filesystem::path photoPath)
    : path(std::move(photoPath)), fileName(FileNameFromPath(path.native())) {}

std::shared_ptr<const ThumbnailPixels> BatchImage::Thumbnail() const {
  std::lock_guard lock(thumbnailMutex_);
  return thumbnail_;
}

void BatchImage::SetThumbnail(std::shared_ptr<const ThumbnailPixels> thumbnail) {
  std::lock_guard lock(thumbnailMutex_);
  thumbWidth = thumbnail ? thumbnail->width : 0;
  thumbHeight = thumbnail ? thumbnail->height : 0;
  thumbnail_ = std::move(thumbnail);
}

std::shared_ptr<const ThumbnailPixels> BatchImage::TakeThumbnail() {
  std::lock_guard lock(thumbnailMutex_);
  thumbWidth = 0;
  thumbHeight = 0;
  return std::exchange(thumbnail_, nullptr);
}

void RemoveBatchEntry(BatchEntries& entries, const std::filesystem::path& path) {
  std::erase_if(entries, [&](const std::shared_ptr<BatchImage>& entry) { return entry->path.native() == path.native(); });
}

}  // namespace tarsel
