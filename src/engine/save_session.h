// The save of the photo in the editor: the pending request, the lock that
// every step and a cancel take, and the step machine that produces the output
// image, converts it for the file format, attaches the metadata and writes
// the file. The engine holds one; its save operations forward here.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/background_task.h"
#include "engine/save_request.h"

namespace tarsel {

class PhotoEngine;

class SaveSession {
 public:
  explicit SaveSession(PhotoEngine& engine);
  // The engine calls WaitForThreads first, while all it owns still stands.
  ~SaveSession();
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  // The engine's SaveOutputFile: `runToEnd` (the command line) performs the
  // whole save before returning and answers whether it succeeded. Otherwise
  // a given `path` (the batch) starts a save whose steps the caller performs
  // with PerformStep; `saveToDefault` ("Save") and `saveAs` ("Save As")
  // choose the target and ask before replacing a file; with none of these
  // the confirmed `request.path` is saved. These saves the frame loop
  // advances.
  bool Start(std::filesystem::path path, bool saveAs, bool runToEnd, bool saveToDefault);
  // Performs the step that `request.step` names (the engine's SaveImage);
  // with `printToConsole` the start of a save is written to standard output.
  void PerformStep(bool printToConsole);
  // Saves to the file chosen for "Save As" (asking first when it exists);
  // an empty path was a cancel.
  void ContinueSaveAs(const std::filesystem::path& target);

  // The "Save confirmation" dialog's question: whether `proposed` (a file,
  // or a batch's output folder) may be replaced. The dialog opens with the
  // next frame.
  void AskToReplace(const std::filesystem::path& proposed);
  std::filesystem::path ProposedPath();
  // The dialog's "Ok" for a single photo: the proposed file becomes the one
  // the confirmed save writes.
  void ConfirmProposedPath();

  // Ends a pending save without writing (a stop, an interrupted batch); any
  // thread. Never interleaves with a step of the save, and never waits for
  // one under way on another thread: that step ends the save when it is
  // done, and nothing is written after it.
  void Cancel();
  // "Cancel" in the save's progress dialog: ends the save as Cancel does,
  // and a file being written is given up too, unless it is complete
  // already; the photo stays open. GUI thread.
  void CancelByUser();
  // Once per frame after CancelByUser, until the save has ended: when the
  // file was complete all the same, the user is told that it was saved.
  void TellWhenSavedDespiteCancel();
  // A save is asked for and not ended: confirmed, or its step still under way.
  bool UnderWay() const { return request.confirmed || StepUnderWay(); }
  // The frame loop's part of a save: every third frame while a confirmed
  // save is pending (SaveStepDue), its next step is started on the save
  // thread, unless the last one is still under way. The window goes on
  // drawing meanwhile.
  void AdvanceOnFrame(std::uint8_t frameCounter);
  // A step started by AdvanceOnFrame has not ended.
  bool StepUnderWay() const;
  // Waits until no such step is under way (the window's end).
  void WaitForStep();
  // Lets go of the save's output (a share of the result's pixels, or a copy).
  void ReleaseOutput();

  // The command line's folder run sets it: a save's last step, encoding and
  // writing the file, goes on on a thread of its own, and the next photo is
  // loaded meanwhile. The save then counts as done; FinishFileWrite tells
  // whether the file was written.
  bool writeFilesInBackground = false;
  // Waits for the file write started in the background and reports what it
  // tells as the save's own step would. False when the file was not written;
  // true when no write was waiting.
  bool FinishFileWrite();
  // Waits for the step under way and finishes a file being written in the
  // background rather than leaving it half-written (the engine's end).
  void WaitForThreads();

  SaveRequest request;

 private:
  // False, with the error reported, when `path` is refused (see below).
  bool Begin(std::filesystem::path path, bool stepsOnRequester);
  bool AskToSave(bool saveAs);
  bool SaveOrAskToReplace(std::filesystem::path target);
  // Reports the error and returns true when `target` is the open photo's
  // own file under any name, exists as something other than a regular file
  // (a FIFO, a device, a socket, a folder), or is a file the user may not
  // write.
  bool RefuseUnwritableTarget(const std::filesystem::path& target);
  void Fail(const std::string& text);
  void Close(bool succeeded);
  // Cancel's work, under the lock.
  void Abandon();
  void StartStep(bool printToConsole);
  void ConvertStep();
  void WriteStep();
  // WriteStep's way with writeFilesInBackground.
  void WriteInBackground();

  PhotoEngine& engine_;
  // Held by each step of a save and by its cancellation. Recursive, so that
  // a stop reached from inside a step (through the update step) cannot lock
  // up the thread; the step then sees the save was cancelled.
  std::recursive_mutex lock_;
  // Raised while a step holds `lock_`: a cancel that finds the lock taken
  // leaves the save to that step, which ends it.
  std::atomic<bool> stepHoldsLock_{false};
  // The user cancelled this save: its file is given up up to the moment it
  // would replace the target, and whether it was written all the same is
  // told once the save has ended.
  std::atomic<bool> userCancelled_{false};
  // The mask's state (MaskWork::Mark) when the save took the result.
  std::uint64_t maskMark_ = 0;
  // The thread that performs the window's save steps.
  BackgroundTask steps_;
  struct BackgroundWrite;
  std::unique_ptr<BackgroundWrite> backgroundWrite_;
};

}  // namespace tarsel
