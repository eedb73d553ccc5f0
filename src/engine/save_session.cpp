#include "engine/save_session.h"

#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include "engine/photo_engine.h"
#include "engine/retouch_limits.h"
#include "imagefiles/pixel_conversion.h"
#include "platform/replacement_file.h"
#include "platform/same_file.h"

namespace tarsel {
namespace {

// Raises a flag for the scope's life; a nested scope leaves it to the outer.
class RaisedWhileInScope {
 public:
  explicit RaisedWhileInScope(std::atomic<bool>& flag) : flag_(flag), outer_(!flag.exchange(true)) {}
  ~RaisedWhileInScope() {
    if (outer_) flag_ = false;
  }

 private:
  std::atomic<bool>& flag_;
  bool outer_;
};

constexpr const char* kSavingImageError = "Saving Image Error";
constexpr int kSavedAnywayToastMs = 10000;

}  // namespace

std::filesystem::path RetouchedFileName(const std::filesystem::path& photo) {
  return photo.stem().string() + "_retouched" + photo.extension().string();
}

struct SaveSession::BackgroundWrite {
  OutputFileWrite write;
  std::thread thread;
  bool written = false;
  std::string warning;
  std::string reason;
};

SaveSession::SaveSession(PhotoEngine& engine) : engine_(engine) {}

SaveSession::~SaveSession() { WaitForThreads(); }

void SaveSession::WaitForThreads() {
  steps_.Wait();
  if (backgroundWrite_ && backgroundWrite_->thread.joinable()) backgroundWrite_->thread.join();
}

bool SaveSession::Start(std::filesystem::path path, bool saveAs, bool runToEnd, bool saveToDefault) {
  if (runToEnd) {
    // The command line: no frame loop will advance this save, so every step
    // runs now. Its "-masked" arrives as `saveAs` and changes nothing: a run
    // without the window has no painted mask to keep.
    if (!Begin(std::move(path), true)) return false;
    while (request.step != kSaveNone) PerformStep(true);
    return engine_.lastSaveSucceeded;
  }
  if (!path.empty()) return Begin(std::move(path), true);
  if (saveToDefault || saveAs) return AskToSave(saveAs);
  // The confirmation's "Ok" has put the confirmed file into the request.
  std::lock_guard lock(lock_);
  return Begin(request.path, false);
}

bool SaveSession::AskToSave(bool saveAs) {
  const std::filesystem::path photo = engine_.currentPath.Get();
  if (photo.empty()) {
    engine_.ReportError(kSavingImageError, "There is no image to save");
    return false;
  }
  // In full: the file dialog would start a bare or relative name in a folder
  // of its own choosing rather than the photo's. Only the folder is resolved:
  // a photo that is a link is offered beside the link.
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::absolute(photo, error).parent_path(), error);
  std::filesystem::path target = (error ? photo.parent_path() : folder) / RetouchedFileName(photo);
  if (saveAs) {
    // The user's choice arrives in a later frame, through ContinueSaveAs.
    engine_.ChooseSaveAsPath(target);
    return true;
  }
  return SaveOrAskToReplace(std::move(target));
}

void SaveSession::ContinueSaveAs(const std::filesystem::path& target) {
  if (!target.empty()) SaveOrAskToReplace(target);
}

bool SaveSession::SaveOrAskToReplace(std::filesystem::path target) {
  // Refused before the question: "already exists" would not say that the
  // file is the photo itself, or no file at all.
  if (RefuseUnwritableTarget(target)) return false;
  std::error_code error;
  if (std::filesystem::exists(target, error) || error) {
    // Replacing a file needs the user's consent; the dialog's "Ok" starts it.
    AskToReplace(target);
    return true;
  }
  return Begin(std::move(target), false);
}

void SaveSession::AskToReplace(const std::filesystem::path& proposed) {
  std::lock_guard lock(lock_);
  request.proposedPath = proposed;
  request.confirmationWanted = true;
}

std::filesystem::path SaveSession::ProposedPath() {
  std::lock_guard lock(lock_);
  return request.proposedPath;
}

void SaveSession::ConfirmProposedPath() {
  std::lock_guard lock(lock_);
  request.path = request.proposedPath;
}

bool SaveSession::RefuseUnwritableTarget(const std::filesystem::path& target) {
  std::string reason;
  if (platform::IsSameFile(engine_.currentPath.Get(), target)) {
    // The result written there would replace the only copy of the photo.
    reason = "The output " + target.string() + " is the photo itself: it is not written over";
  } else if (const std::error_code refusal = platform::ReplacementRefusal(target)) {
    // A FIFO, a device or a folder: a file in its place is not what was
    // meant. A file the user may not write: said now, as the write would.
    reason = refusal == platform::NotARegularFileError()
                 ? "The output " + target.string() + " is not a regular file"
                 : "Cannot write " + target.string() + ": " + refusal.message();
  } else {
    return false;
  }
  engine_.ReportError(kSavingImageError, reason);
  engine_.lastSaveSucceeded = false;
  return true;
}

bool SaveSession::Begin(std::filesystem::path path, bool stepsOnRequester) {
  if (RefuseUnwritableTarget(path)) return false;
  std::lock_guard lock(lock_);
  request.cancelRequested = false;  // a cancel made before is not this save's
  userCancelled_ = false;
  request.path = std::move(path);
  request.stepsOnRequester = stepsOnRequester;
  engine_.lastSaveSucceeded = false;
  engine_.processingRunning = true;
  request.confirmed = true;
  request.step = kSaveStart;
  return true;
}

void SaveSession::Cancel() {
  // Never waits for a step under way on another thread (an encoder may take
  // seconds): the step sees the request when it is done and ends the save
  // then, before anything more is written.
  request.cancelRequested = true;
  for (;;) {
    std::unique_lock lock(lock_, std::try_to_lock);
    if (lock.owns_lock()) {
      // A save begun since the request above is not the one cancelled.
      if (request.cancelRequested) Abandon();
      return;
    }
    // Only a step acts on the request when it ends; any other holder of the
    // lock (a question's path read by the window) lets go at once, and a
    // save whose steps the requester performs would else stay open with
    // nobody left to step it.
    if (stepHoldsLock_) return;
    std::this_thread::yield();
  }
}

void SaveSession::CancelByUser() {
  userCancelled_ = true;
  Cancel();
}

void SaveSession::TellWhenSavedDespiteCancel() {
  if (!userCancelled_ || UnderWay()) return;
  userCancelled_ = false;
  // The save began with no success; only its own written file raises it.
  if (!engine_.lastSaveSucceeded) return;
  std::string name;
  {
    std::lock_guard lock(lock_);
    name = request.path.filename().string();
  }
  engine_.ShowToast(kSavedAnywayToastMs, kToastSuccess,
                    name + " was saved: the file was complete before the save could be cancelled", "");
}

void SaveSession::Abandon() {
  request.cancelRequested = false;
  request.step = kSaveNone;
  request.confirmed = false;
  // A save stopped between its steps leaves its images behind.
  ReleaseOutput();
  engine_.imageHandler.UnloadOutputBitmap();
  // Nothing of this save goes on: the progress dialog may close.
  engine_.processingRunning = false;
  engine_.SetStatusText("");
}

bool SaveSession::StepUnderWay() const { return steps_.Busy(); }

void SaveSession::AdvanceOnFrame(std::uint8_t frameCounter) {
  if (!SaveStepDue(request, frameCounter)) return;
  auto step = [this] {
    try {
      PerformStep(false);
    } catch (const std::exception& error) {
      std::lock_guard lock(lock_);
      Fail(std::string("Image not saved - ") + error.what());
    }
  };
  // A step still under way is waited for by frames, not by this thread.
  try {
    steps_.Start(step);
  } catch (const std::system_error&) {
    step();  // no thread to spare: the step is performed here
  }
}

void SaveSession::WaitForStep() { steps_.Wait(); }

void SaveSession::ReleaseOutput() {
  std::lock_guard lock(lock_);
  engine_.imageHandler.output.Release();
}

void SaveSession::PerformStep(bool printToConsole) {
  std::lock_guard lock(lock_);
  RaisedWhileInScope underWay(stepHoldsLock_);
  if (request.cancelRequested) {
    Abandon();
    return;
  }
  switch (request.step) {
    case kSaveStart: StartStep(printToConsole); break;
    case kSaveOutputReady: ConvertStep(); break;
    case kSaveConverted: request.step = kSaveReadyToFinish; break;
    case kSaveReadyToFinish: WriteStep(); break;
    default: return;  // nothing pending, or written and closed
  }
  // Cancelled while the step ran: nothing more of this save is done.
  if (request.cancelRequested) Abandon();
  if (request.step != kSaveNone) engine_.progress = static_cast<float>(request.step) * 0.25f;
}

void SaveSession::StartStep(bool printToConsole) {
  engine_.SetStatusText("Saving... " + engine_.StatusText());
  const ImageBuffer& photo = engine_.imageHandler.image;
  if (printToConsole) {
    std::cout << "File: " << engine_.currentPath.Get().string() << "\n"
              << "Size: " << photo.width << "x" << photo.height << std::endl;
  }
  if (!engine_.resultImage->HasPixels()) {
    Fail("Can't save the image - image data missing. Please check that you have enough RAM available");
    return;
  }
  // Said as it is, not as the failed update step and output it would lead to.
  if (photo.HasPixels() && TooSmallToRetouch(photo.width, photo.height)) {
    Fail(TooSmallToRetouchText(engine_.currentPath.Get().filename().string()));
    return;
  }
  // Taken first: an edit made while the output is composed is not counted
  // as kept.
  maskMark_ = engine_.maskWork.Mark();
  const bool produced = engine_.GetOutputImage(engine_.imageHandler.output, engine_.hostContext);
  if (request.step != kSaveStart) return;  // cancelled from inside the update step
  if (!produced) {
    Fail("Can't save the image - Failed to get output image");
    return;
  }
  // Not blended again: the network output's 16 bytes per pixel would only
  // add to the memory of the conversion and the encoding.
  if (engine_.memoryPolicy.WithinRun()) engine_.ReleaseLibraryImages();
  request.step = kSaveOutputReady;
}

void SaveSession::ConvertStep() {
  ImageHandler& files = engine_.imageHandler;
  // An output that shares the result's pixels must not be blended into by a
  // worker started since the last step while it is converted.
  if (files.output.SharedWithOthers() && engine_.busyCounter > 0) engine_.StopProcessingThread(false);
  const bool keepAlpha = (engine_.layerMaskEnabled && engine_.standalone) || files.image.channels >= 4;
  // The retouch works on the colours only: a photo's transparency is saved
  // as it was loaded, not as the opaque alpha of the composed result.
  CopyAlphaChannel(files.image, files.output.Pixels());
  std::string message;
  if (!files.PrepareForSaving(request.path, keepAlpha, message)) {
    engine_.ReportError(kSavingImageError, message);
    Fail("Image not saved - Failed to prepare image for saving");
    return;
  }
  request.step = kSaveConverted;
}

void SaveSession::WriteStep() {
  ReleaseOutput();  // the bitmap holds the pixels now
  if (writeFilesInBackground) {
    WriteInBackground();
    return;
  }
  ImageHandler& files = engine_.imageHandler;
  std::string message, reason;
  const bool written =
      files.FinishSaving(message) && files.WriteOutputFile(request.path, message, reason, &userCancelled_);
  files.UnloadOutputBitmap();
  // Given up as the user asked: nothing was written and there is nothing to
  // tell; the step's end abandons the save.
  if (!written && userCancelled_) return;
  // A file written without its metadata is kept, and the user is told, as a
  // warning: the batch it belongs to goes on.
  if (!message.empty()) engine_.errorQueue.Report(kSavingImageError, message, !written);
  if (!written) {
    if (!reason.empty()) engine_.ReportError(kSavingImageError, reason);
    Fail("Image not saved");
    return;
  }
  request.step = kSaveWritten;
  engine_.progress = 1.0f;
  engine_.maskWork.KeptUpTo(maskMark_);
  Close(true);
}

void SaveSession::WriteInBackground() {
  FinishFileWrite();  // one at a time; the command line has taken the last one's outcome already
  std::string message;
  if (!engine_.imageHandler.FinishSaving(message)) {
    engine_.ReportError(kSavingImageError, message);
    Fail("Image not saved");
    return;
  }
  auto job = std::make_unique<BackgroundWrite>();
  job->write = engine_.imageHandler.TakeOutputWrite(request.path);
  try {
    job->thread = std::thread([pending = job.get()] {
      pending->written = pending->write.Run(pending->warning, pending->reason);
    });
  } catch (const std::system_error&) {
    job->written = job->write.Run(job->warning, job->reason);  // no thread to spare: written now
  }
  backgroundWrite_ = std::move(job);
  request.step = kSaveWritten;
  engine_.progress = 1.0f;
  Close(true);
}

bool SaveSession::FinishFileWrite() {
  if (!backgroundWrite_) return true;
  const std::unique_ptr<BackgroundWrite> job = std::move(backgroundWrite_);
  if (job->thread.joinable()) job->thread.join();
  // As the save's own step reports them.
  if (!job->warning.empty()) engine_.errorQueue.Report(kSavingImageError, job->warning, !job->written);
  if (!job->written) {
    if (!job->reason.empty()) engine_.ReportError(kSavingImageError, job->reason);
    engine_.ReportError(kSavingImageError, "Image not saved");
  }
  return job->written;
}

void SaveSession::Fail(const std::string& text) {
  engine_.ReportError(kSavingImageError, text);
  ReleaseOutput();
  engine_.imageHandler.UnloadOutputBitmap();
  engine_.progress = -0.25f;
  Close(false);
}

void SaveSession::Close(bool succeeded) {
  engine_.processingRunning = false;
  request.step = kSaveNone;
  engine_.SetStatusText("");
  engine_.lastSaveSucceeded = succeeded;
  // Lowered last: the batch thread reads the outcome once this falls.
  request.confirmed = false;
  engine_.RequestRedraw();
}

}  // namespace tarsel
