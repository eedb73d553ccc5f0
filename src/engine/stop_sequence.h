// A stop of the editor's work that the window does not wait for. The batch
// thread and a save step on the save thread may be in the middle of a photo
// (an encoder can take seconds); the stop is taken at once, and its end
// (joining them and the worker, freeing the photo) follows on a later frame,
// once neither works on the photo any more. The window keeps drawing
// meanwhile: predictions abort, no worker starts, the progress dialog stays.
#pragma once

#include <atomic>

namespace tarsel {

class PhotoEngine;

class StopSequence {
 public:
  explicit StopSequence(PhotoEngine& engine) : engine_(engine) {}
  StopSequence(const StopSequence&) = delete;
  StopSequence& operator=(const StopSequence&) = delete;

  // Takes a stop (the engine's StopProcessing); Finish ends it. A stop taken
  // while one is in progress joins it: the photo is freed once.
  void Begin();
  // The end of a stop: once no batch thread and no save step works on the
  // photo any more, joins them and the worker and frees the photo. True when
  // no stop is left to finish. GUI thread; once per frame (the deferred
  // actions).
  bool Finish();
  // A stop was taken and has not ended.
  bool InProgress() const { return inProgress_.load(); }

 private:
  PhotoEngine& engine_;
  // Read by the worker's progress callback, written by the GUI thread.
  std::atomic<bool> inProgress_{false};
};

}  // namespace tarsel
