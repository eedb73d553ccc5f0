// "Send photo": the checks and the copy on the GUI thread, the upload on a
// thread of its own, the outcome as a toast.
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "engine/photo_engine.h"
#include "engine/photo_submission.h"
#include "online/photo_submission.h"
#include "pixels/pixel_job.h"
#include "platform/text_conversion.h"

namespace tarsel {

namespace {

// What the upload thread owns: nothing of it is shared with the GUI thread.
struct PhotoUpload {
  PhotoEngine* engine = nullptr;
  SubmissionPhoto photo;
  std::string productText;  // the settings folder's name, as the service knows the product
  std::string productName;
  std::string url;
};

// The engine may already be inside its destructor (which joins this thread),
// so the toast is queued without a virtual call.
void ShowSubmissionToast(PhotoEngine& engine, const std::string& result, const std::string& productName) {
  const SubmissionToast toast = SubmissionResultToast(result, productName);
  engine.PhotoEngine::ShowToast(toast.durationMs, toast.kind, toast.text, toast.title);
}

void UploadPhoto(PhotoUpload& upload) {
  const std::string result = PrepareAndPostPhoto(upload.productText, upload.url, "", std::move(upload.photo), "",
                                                 upload.engine->submissionAbort);
  ShowSubmissionToast(*upload.engine, result, upload.productName);
}

// The thread's body: the dialog waits for the flag to fall, so it falls
// whatever happens, after the toast.
void RunPhotoUploadThread(std::unique_ptr<PhotoUpload> upload) {
  PhotoEngine& engine = *upload->engine;
  try {
    UploadPhoto(*upload);
  } catch (const std::bad_alloc&) {
    ShowSubmissionToast(engine, kSubmissionEncodingFailed, upload->productName);
  } catch (const std::exception& error) {
    ShowSubmissionToast(engine, error.what(), upload->productName);
  } catch (...) {
    ShowSubmissionToast(engine, kSubmissionTransferFailed, upload->productName);
  }
  upload.reset();
  engine.submissionRunning = false;
}

}  // namespace

SubmissionToast SubmissionResultToast(const std::string& result, const std::string& productName) {
  if (result == kSubmissionAccepted) return {5000, kToastSuccess, "Thank you!", "Your photo has been uploaded"};
  return {30000, kToastError, result, productName + " Error: Can't upload file"};
}

bool StartPhotoSubmission(PhotoEngine& engine, const AuxiliaryThreadStarter& startThread) {
  // One at a time: the dialog stays disabled while one runs.
  if (engine.submissionRunning) return false;
  const std::string productName = engine.productDescriptor.name;
  auto refuse = [&](const std::string& text) {
    ShowSubmissionToast(engine, text, productName);
    return false;
  };
  auto upload = std::make_unique<PhotoUpload>();
  upload->engine = &engine;
  upload->productName = productName;

  std::string refusal;
  {
    // The batch thread frees the photo under this lock.
    std::lock_guard lock(engine.imageLock);
    const ImageBuffer& photo = engine.imageHandler.image;
    if (!photo.HasPixels()) {
      refusal = kSubmissionEncodingFailed;
    } else if (photo.PixelCount() > kMaxSubmissionPixels) {
      refusal = ImageTooBigMessage();  // before the copy, and without any connection
    } else {
      try {
        upload->photo = CopyPhotoForSubmission(photo, kPixelJobThreads);
      } catch (const std::bad_alloc&) {
        refusal = kSubmissionEncodingFailed;
      }
    }
  }
  if (!refusal.empty()) return refuse(refusal);
  upload->productText = WideToUtf8(engine.productDescriptor.registryFolder);
  upload->url = SubmissionUrl();

  engine.submissionRunning = true;
  try {
    // Room first: once the thread runs, storing it must not fail.
    engine.auxiliaryThreads.reserve(engine.auxiliaryThreads.size() + 1);
    PhotoUpload* handedOver = upload.get();
    std::thread thread =
        startThread([handedOver] { RunPhotoUploadThread(std::unique_ptr<PhotoUpload>(handedOver)); });
    upload.release();  // the thread owns it now
    engine.auxiliaryThreads.push_back(std::move(thread));
  } catch (const std::exception& error) {
    // No thread will clear the flag: the dialog must not stay "Sending...".
    engine.submissionRunning = false;
    return refuse(error.what());
  }
  return true;
}

bool PhotoEngine::StartPhotoSubmission() {
  return tarsel::StartPhotoSubmission(*this, [](std::function<void()> job) { return std::thread(std::move(job)); });
}

}  // namespace tarsel
