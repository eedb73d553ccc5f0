#include "engine/batch_previews.h"

#include <exception>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

void EnterListedState(BatchQueue& queue) {
  BatchState state = queue.state;
  if (state == BatchState::kComplete) {
    // A finished batch is offered again as a whole.
    for (const auto& entry : queue.Snapshot()) entry->state = kEntryWaiting;
    queue.state.compare_exchange_strong(state, BatchState::kListed);
  } else if (state == BatchState::kIdle) {
    queue.state.compare_exchange_strong(state, BatchState::kListed);
  }
}

}  // namespace

void LoadBatchPreviews(PhotoEngine& engine, int thumbnailHeight) {
  BatchQueue& queue = engine.batchQueue;
  EnterListedState(queue);

  // Only appends can happen meanwhile: removals and clearing join this
  // thread first, so index i still names the next entry to look at.
  for (std::size_t i = 0; !queue.stopPreviews;) {
    const std::shared_ptr<BatchImage> entry = queue.EntryAt(i);
    if (entry == nullptr) break;
    if (!entry->HasThumbnail()) {
      try {
        if (!engine.LoadThumbnail(*entry, thumbnailHeight)) {
          queue.RemoveEntry(*entry);  // the next entry moves into place i
          continue;
        }
      } catch (const std::exception&) {
        engine.ReportError("Exception", "Exception happened in loading batch previews");
      }
    }
    ++i;
  }

  if (queue.Empty()) queue.state = BatchState::kIdle;
  engine.RequestRedraw();  // the strip shows the list as it is now
}

}  // namespace tarsel
