// The batch-preview thread: one pass over the batch list that loads the
// thumbnails still missing, drops the entries whose file cannot be loaded and
// moves the batch into its listed state.
#pragma once

namespace tarsel {

class PhotoEngine;

// The thread's body. Makes a complete batch listed again with every entry
// waiting (and an idle one listed); loads each missing thumbnail at
// `thumbnailHeight` rows, in list order, until the list ends or stopPreviews
// is raised; an entry whose file does not load is removed (its message stays
// queued). The list is not locked while a thumbnail loads, so adding photos
// and drawing the strip never wait for it. A list left empty makes the batch
// idle.
void LoadBatchPreviews(PhotoEngine& engine, int thumbnailHeight);

}  // namespace tarsel
