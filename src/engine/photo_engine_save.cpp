// Saving the retouched photo: the request that callers make, and the step
// machine that produces the output image, converts it for the file format,
// attaches the metadata and writes the file.
#include <exception>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/photo_engine.h"
#include "engine/retouch_limits.h"
#include "imagefiles/pixel_conversion.h"
#include "platform/replacement_file.h"
#include "platform/same_file.h"

namespace tarsel {
namespace {

constexpr const char* kSavingImageError = "Saving Image Error";

}  // namespace

std::filesystem::path RetouchedFileName(const std::filesystem::path& photo) {
  return photo.stem().string() + "_retouched" + photo.extension().string();
}

bool PhotoEngine::SaveOutputFile(std::filesystem::path path, bool saveAs, bool runToEnd, bool saveToDefault,
                                 HostProgressCallback hostCallback) {
  if (hostCallback) hostContext = std::move(hostCallback);
  if (runToEnd) {
    // The command line: no frame loop will advance this save, so every step
    // runs now. Its "-masked" arrives as `saveAs` and changes nothing: a run
    // without the window has no painted mask to keep.
    if (!StartSave(std::move(path), true)) return false;
    while (saveRequest.step != kSaveNone) SaveImage(true);
    return lastSaveSucceeded;
  }
  if (!path.empty()) return StartSave(std::move(path), true);
  if (saveToDefault || saveAs) return AskToSave(saveAs);
  // The confirmation's "Ok" has put the confirmed file into the request.
  std::lock_guard lock(saveLock_);
  return StartSave(saveRequest.path, false);
}

bool PhotoEngine::AskToSave(bool saveAs) {
  const std::filesystem::path photo = currentPath.Get();
  if (photo.empty()) {
    ReportError(kSavingImageError, "There is no image to save");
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
    ChooseSaveAsPath(target);
    return true;
  }
  return SaveOrAskToReplace(std::move(target));
}

void PhotoEngine::ContinueSaveAs(const std::filesystem::path& target) {
  if (!target.empty()) SaveOrAskToReplace(target);
}

bool PhotoEngine::SaveOrAskToReplace(std::filesystem::path target) {
  // Refused before the question: "already exists" would not say that the
  // file is the photo itself, or no file at all.
  if (RefuseUnwritableTarget(target)) return false;
  std::error_code error;
  if (std::filesystem::exists(target, error) || error) {
    // Replacing a file needs the user's consent; the dialog's "Ok" starts it.
    std::lock_guard lock(saveLock_);
    saveRequest.proposedPath = target;
    saveRequest.confirmationWanted = true;
    return true;
  }
  return StartSave(std::move(target), false);
}

bool PhotoEngine::RefuseUnwritableTarget(const std::filesystem::path& target) {
  std::string reason;
  if (platform::IsSameFile(currentPath.Get(), target)) {
    // The result written there would replace the only copy of the photo.
    reason = "The output " + target.string() + " is the photo itself: it is not written over";
  } else if (platform::NamesNonRegularFile(target)) {
    // A FIFO, a device or a folder: a file in its place is not what was meant.
    reason = "The output " + target.string() + " is not a regular file";
  } else {
    return false;
  }
  ReportError(kSavingImageError, reason);
  lastSaveSucceeded = false;
  return true;
}

bool PhotoEngine::StartSave(std::filesystem::path path, bool stepsOnRequester) {
  if (RefuseUnwritableTarget(path)) return false;
  std::lock_guard lock(saveLock_);
  saveRequest.cancelRequested = false;  // a cancel made before is not this save's
  saveRequest.path = std::move(path);
  saveRequest.stepsOnRequester = stepsOnRequester;
  lastSaveSucceeded = false;
  processingRunning = true;
  saveRequest.confirmed = true;
  saveRequest.step = kSaveStart;
  return true;
}

void PhotoEngine::CancelSave() {
  // Never waits for a step under way on another thread (an encoder may take
  // seconds): the step sees the request when it is done and ends the save
  // then, before anything more is written.
  saveRequest.cancelRequested = true;
  std::unique_lock lock(saveLock_, std::try_to_lock);
  if (lock.owns_lock()) AbandonSave();
}

void PhotoEngine::AbandonSave() {
  saveRequest.cancelRequested = false;
  saveRequest.step = kSaveNone;
  saveRequest.confirmed = false;
  // A save stopped between its steps leaves its images behind.
  ReleaseSaveOutput();
  imageHandler.UnloadOutputBitmap();
}

bool PhotoEngine::SaveStepUnderWay() const { return saveSteps_.Busy(); }

void PhotoEngine::AdvanceSaveOnFrame(std::uint8_t frameCounter) {
  if (!SaveStepDue(saveRequest, frameCounter)) return;
  auto step = [this] {
    try {
      SaveImage(false);
    } catch (const std::exception& error) {
      std::lock_guard lock(saveLock_);
      FailSave(std::string("Image not saved - ") + error.what());
    }
  };
  // A step still under way is waited for by frames, not by this thread.
  try {
    saveSteps_.Start(step);
  } catch (const std::system_error&) {
    step();  // no thread to spare: the step is performed here
  }
}

void PhotoEngine::WaitForSaveStep() { saveSteps_.Wait(); }

void PhotoEngine::ReleaseSaveOutput() {
  std::lock_guard lock(saveLock_);
  ImageBuffer& output = imageHandler.output;
  if (output.data != nullptr && output.data == resultImage.data) {
    output = ImageBuffer();  // the result's pixels: not the save's to free
  } else {
    output.FreeData();
  }
}

void PhotoEngine::SaveImage(bool printToConsole) {
  std::lock_guard lock(saveLock_);
  if (saveRequest.cancelRequested) {
    AbandonSave();
    return;
  }
  switch (saveRequest.step) {
    case kSaveStart: StartSaveStep(printToConsole); break;
    case kSaveOutputReady: ConvertSaveStep(); break;
    case kSaveConverted: saveRequest.step = kSaveReadyToFinish; break;
    case kSaveReadyToFinish: WriteSaveStep(); break;
    default: return;  // nothing pending, or written and closed
  }
  // Cancelled while the step ran: nothing more of this save is done.
  if (saveRequest.cancelRequested) AbandonSave();
  if (saveRequest.step != kSaveNone) progress = static_cast<float>(saveRequest.step) * 0.25f;
}

void PhotoEngine::StartSaveStep(bool printToConsole) {
  SetStatusText("Saving... " + StatusText());
  if (printToConsole) {
    std::cout << "File: " << currentPath.Get().string() << "\n"
              << "Size: " << imageHandler.image.width << "x" << imageHandler.image.height << std::endl;
  }
  if (!resultImage.HasPixels()) {
    FailSave("Can't save the image - image data missing. Please check that you have enough RAM available");
    return;
  }
  // Said as it is, not as the failed update step and output it would lead to.
  const ImageBuffer& photo = imageHandler.image;
  if (photo.HasPixels() && TooSmallToRetouch(photo.width, photo.height)) {
    FailSave(TooSmallToRetouchText(currentPath.Get().filename().string()));
    return;
  }
  const bool produced = GetOutputImage(imageHandler.output, hostContext);
  if (saveRequest.step != kSaveStart) return;  // cancelled from inside the update step
  if (!produced) {
    FailSave("Can't save the image - Failed to get output image");
    return;
  }
  // Not blended again: the network output's 16 bytes per pixel would only
  // add to the memory of the conversion and the encoding.
  if (reuseBlocksBetweenPhotos) ReleaseLibraryImages();
  saveRequest.step = kSaveOutputReady;
}

void PhotoEngine::ConvertSaveStep() {
  // An output that shares the result's pixels must not be blended into by a
  // worker started since the last step while it is converted.
  if (imageHandler.output.data == resultImage.data && busyCounter > 0) StopProcessingThread(false);
  const bool keepAlpha = (layerMaskEnabled && standalone) || imageHandler.image.channels >= 4;
  // The retouch works on the colours only: a photo's transparency is saved
  // as it was loaded, not as the opaque alpha of the composed result.
  CopyAlphaChannel(imageHandler.image, imageHandler.output);
  std::string message;
  if (!imageHandler.PrepareForSaving(saveRequest.path, keepAlpha, message)) {
    ReportError(kSavingImageError, message);
    FailSave("Image not saved - Failed to prepare image for saving");
    return;
  }
  saveRequest.step = kSaveConverted;
}

void PhotoEngine::WriteSaveStep() {
  ReleaseSaveOutput();  // the bitmap holds the pixels now
  if (writeFilesInBackground) {
    WriteInBackground();
    return;
  }
  std::string message, reason;
  const bool written =
      imageHandler.FinishSaving(message) && imageHandler.WriteOutputFile(saveRequest.path, message, reason);
  // A file written without its metadata is kept, and the user is told, as a
  // warning: the batch it belongs to goes on.
  if (!message.empty()) errorQueue.Report(kSavingImageError, message, !written);
  imageHandler.UnloadOutputBitmap();
  if (!written) {
    if (!reason.empty()) ReportError(kSavingImageError, reason);
    FailSave("Image not saved");
    return;
  }
  saveRequest.step = kSaveWritten;
  progress = 1.0f;
  CloseSave(true);
}

void PhotoEngine::WriteInBackground() {
  FinishFileWrite();  // one at a time; the command line has taken the last one's outcome already
  std::string message;
  if (!imageHandler.FinishSaving(message)) {
    ReportError(kSavingImageError, message);
    FailSave("Image not saved");
    return;
  }
  auto job = std::make_unique<BackgroundWrite>();
  job->write = imageHandler.TakeOutputWrite(saveRequest.path);
  try {
    job->thread = std::thread([pending = job.get()] {
      pending->written = pending->write.Run(pending->warning, pending->reason);
    });
  } catch (const std::system_error&) {
    job->written = job->write.Run(job->warning, job->reason);  // no thread to spare: written now
  }
  backgroundWrite_ = std::move(job);
  saveRequest.step = kSaveWritten;
  progress = 1.0f;
  CloseSave(true);
}

bool PhotoEngine::FinishFileWrite() {
  if (!backgroundWrite_) return true;
  const std::unique_ptr<BackgroundWrite> job = std::move(backgroundWrite_);
  if (job->thread.joinable()) job->thread.join();
  // As the save's own step reports them.
  if (!job->warning.empty()) errorQueue.Report(kSavingImageError, job->warning, !job->written);
  if (!job->written) {
    if (!job->reason.empty()) ReportError(kSavingImageError, job->reason);
    ReportError(kSavingImageError, "Image not saved");
  }
  return job->written;
}

void PhotoEngine::FailSave(const std::string& text) {
  ReportError(kSavingImageError, text);
  ReleaseSaveOutput();
  imageHandler.UnloadOutputBitmap();
  progress = -0.25f;
  CloseSave(false);
}

void PhotoEngine::CloseSave(bool succeeded) {
  processingRunning = false;
  saveRequest.step = kSaveNone;
  SetStatusText("");
  lastSaveSucceeded = succeeded;
  // Lowered last: the batch thread reads the outcome once this falls.
  saveRequest.confirmed = false;
  RequestRedraw();
}

}  // namespace tarsel
