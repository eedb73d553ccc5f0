// What the screens and a stop do to a listed or running batch beyond
// starting it: starting over, cancelling, removing one entry and clearing
// the list. The engine holds one; it acts on the engine's batch list, its
// save and its photo.
#pragma once

#include <filesystem>

namespace tarsel {

class PhotoEngine;

class BatchControl {
 public:
  explicit BatchControl(PhotoEngine& engine) : engine_(engine) {}
  BatchControl(const BatchControl&) = delete;
  BatchControl& operator=(const BatchControl&) = delete;

  // The engine's StartBatchThread for the screens: a thread that cannot be
  // started is reported ("Process Image Error") and the batch stays as it
  // was listed.
  bool StartOrReport();
  // " Start over ": every entry waits again, then the engine's OnStartBatch.
  void StartOver();
  // Stops a batch that is not merely listed: the batch state becomes
  // cancelled (unless it is idle or listed) and the batch thread is joined.
  void Cancel();
  // Cancel without the join: the batch thread ends at its next check (or
  // when the save step under way is done), and whoever needs it gone joins
  // it (the end of the engine's stop, the next start).
  void EndRun();
  // Removes the entry of `path` from the list: the previews are stopped
  // first, the editor's photo is freed when it is that entry's, and the
  // previews start again over the rest.
  void RemoveEntryAndRestartPreviews(const std::filesystem::path& path);
  // Empties the list (stopping both batch threads) and frees the editor's photo.
  void Clear();

 private:
  PhotoEngine& engine_;
};

}  // namespace tarsel
