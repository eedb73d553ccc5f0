/*
 * Builds an entry's fixed path and shown name, and drops entries by exact path.
 */
#include "batch/batch_image.h"

#include <algorithm>

#include "platform/path_functions.h"

namespace tarsel {

BatchImage::BatchImage(std::filesystem::path photoPath)
    : path(std::move(photoPath)), fileName(FileNameFromPath(path.native())) {}

void RemoveBatchEntry(BatchEntries& entries, const std::filesystem::path& path) {
  // Native strings compare byte for byte, unlike path equality, which compares element by element.
  std::erase_if(entries,
                [&](const std::shared_ptr<BatchImage>& entry) { return entry->path.native() == path.native(); });
}

}  // namespace tarsel
