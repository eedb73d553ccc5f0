// The file dialog of "Browse images", the batch strip's plus button and
// "Save As". It runs beside the window: the request starts it, and the
// deferred actions of a later frame take its answer.
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "imagefiles/photo_probe.h"
#include "platform/desktop_links.h"
#include "platform/photo_extensions.h"

namespace tarsel {
namespace {

constexpr const char* kFileDialogError = "File Dialog Error";
constexpr int kErrorToastMs = 36'000'000;  // errors stay until clicked away

// The photos the program opens; other files are not shown.
platform::FileDialogRequest ImageFileRequest(PhotoEngine& engine) {
  platform::FileDialogRequest request;
  request.filterName = "Image Files";
  request.extensions.assign(std::begin(kFileDialogExtensions), std::end(kFileDialogExtensions));
  request.parentWindow = platform::NativeWindowId(engine.window);
  return request;
}

// A failure is told at once as a toast rather than queued: a queued error
// would end a batch that runs meanwhile. A dialog that is open already makes
// the request do nothing.
void StartFileDialog(PhotoEngine& engine, const platform::FileDialogRequest& request) {
  std::string error;
  if (!engine.fileDialog.Start(request, error) && !error.empty()) {
    engine.ShowToast(kErrorToastMs, kToastError, error, kFileDialogError);
  }
}

}  // namespace

void PhotoEngine::ShowOpenImagesDialog() {
  platform::FileDialogRequest request = ImageFileRequest(*this);
  request.title = "Open";
  StartFileDialog(*this, request);
}

void PhotoEngine::ChooseSaveAsPath(const std::filesystem::path& proposed) {
  platform::FileDialogRequest request = ImageFileRequest(*this);
  request.title = "Save As";
  request.save = true;
  request.proposedPath = proposed.string();
  StartFileDialog(*this, request);
}

void PhotoEngine::CollectFileDialogAnswer() {
  const bool saving = fileDialog.Saves();
  const auto answer = fileDialog.Poll();
  if (!answer) return;
  using Outcome = platform::FileDialog::Outcome;
  if (answer->outcome == Outcome::kFailed) {
    ShowToast(kErrorToastMs, kToastError, answer->error, kFileDialogError);
    return;
  }
  if (answer->outcome != Outcome::kChosen) return;
  // Told in the words of a refused open, as a toast like the dialog's own
  // failures: a batch running meanwhile goes on.
  for (const std::string& path : answer->missing) {
    ShowToast(kErrorToastMs, kToastError, ProbePhotoFile(path).message, "Load Image Error");
  }
  if (saving) {
    saveSession.ContinueSaveAs(answer->paths.empty() ? std::filesystem::path() : std::filesystem::path(answer->paths.front()));
    return;
  }
  const std::vector<std::filesystem::path> paths(answer->paths.begin(), answer->paths.end());
  OpenFileList(paths);
}

}  // namespace tarsel
