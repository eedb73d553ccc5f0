// A test helper run under a virtual X server by the window tests: the
// program's window at work through a user's few steps, with the tool's own
// update step over a stand-in network (a darker copy of the photo), so that
// what is shown and saved is a retouched picture. The frame dump
// (frame_dump.h) counts its frames from the end of the steps.
//
//   tarsel_work_probe save PHOTO BEFORE.png
//     The photo opened. Once its processing has ended and the window has
//     shown the result for a while, that frame is written to BEFORE.png and
//     "Save" is asked for as its button does; the frames are counted from the
//     save's end. When the run ends it prints "saved: <yes|no>".
//
//   tarsel_work_probe drop-onto PHOTO DROPPED
//     The photo opened. Once its processing has ended, DROPPED is dropped on
//     the window through SDL's drop events; the frames are counted from the
//     drop. Every toast of the dumped frame is printed as "toast: <title>:
//     <text>", and when the run ends the photo in the editor as "photo after
//     the drop: <path>".
//
//   tarsel_work_probe cancel-save PHOTO
//     The photo opened. Once its processing has ended, "Save" is asked for,
//     and "Cancel" of the save's progress dialog is clicked while the save's
//     first step is under way (the step waits for the cancel). The frames
//     are counted from the end of the save; when the run ends it prints
//     "photo after the cancel: <path>" and "result written: <yes|no>".
//
//   tarsel_work_probe close-during-save PHOTO
//     The photo opened. Once its processing has ended, "Save" is asked for,
//     and while its first step is under way (it waits for the close) the
//     window is closed as the desktop's close button does. When the run ends
//     it prints "saved: <yes|no>" and "progress shown while closing:
//     <yes|no>".
//
//   tarsel_work_probe paint-then-close PHOTO QUESTION.png
//     The photo opened. Once its processing has ended, the eraser is chosen
//     and clicked onto the photo, and the window is closed as the desktop's
//     close button does. The question that comes is written to QUESTION.png
//     and printed as "question: <its title>"; "Cancel" is clicked, and with
//     the window still open ("still open after Cancel: <path>") it is closed
//     again and "Discard" clicked, which closes it. When the run ends it
//     prints "closed".
//
//   tarsel_work_probe two-batches A... -- B...
//     The start screen. The photos A... are opened as a batch and
//     " Start Processing " is clicked; once the batch is complete,
//     " Clear List " is clicked; then the photos B... are opened and started
//     the same way. A question before results are replaced is answered "Ok".
//     Each click is a user's: the pointer moved onto the button, its button
//     pressed and released through SDL's events. The frames are counted from
//     the second batch's end. When the run ends it prints "batches complete:
//     <n>".
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/console.h"
#include "engine/photo_creator.h"
#include "desktop_input.h"
#include "frame_dump.h"
#include "ui/discard_dialog.h"
#include "ui/item_notes.h"

namespace {

using namespace tarsel;
namespace fs = std::filesystem;

enum class Mode { kSave, kDropOnto, kTwoBatches, kCancelSave, kCloseDuringSave, kPaintThenClose };

// Frames the processed photo stays on screen before the next step.
constexpr int kRestFrames = 10;

// Clicks the item drawn with a label (in a window of that name, when given)
// as a user would.
class Clicker : public ItemObserver {
 public:
  void OnItem(ImGuiID, const char* label, const ImRect& rect) override {
    if (wanted_.empty() || wanted_ != label) return;
    if (window_.empty() || window_ == ImGui::GetCurrentWindow()->Name) rect_ = rect;
  }
  void Click(std::string label, std::string window = "") {
    wanted_ = std::move(label);
    window_ = std::move(window);
    rect_.reset();
    step_ = 0;
  }
  bool Clicking() const { return !wanted_.empty(); }
  // After each frame: the pointer goes onto the item once it was drawn, and
  // a few frames later it is clicked.
  void AfterFrame(SDL_Window* window) {
    if (wanted_.empty() || !rect_) return;
    const ImVec2 centre = rect_->GetCenter();
    if (step_ == 0) {
      SDL_WarpMouseInWindow(window, static_cast<int>(centre.x), static_cast<int>(centre.y));
    } else if (step_ == 3) {
      test::PushClick(window, static_cast<int>(centre.x), static_cast<int>(centre.y));
      wanted_.clear();
    }
    ++step_;
  }

 private:
  std::string wanted_, window_;
  std::optional<ImRect> rect_;
  int step_ = 0;
};

// Whether the dialog `name` is open and on screen.
bool DialogShown(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active && !window->Hidden;
}

// Closes the window as the desktop's close button does.
void PushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

constexpr const char* kProgressDialog = "Progress###progress";

class WorkProbeEngine : public PhotoCreator {
 public:
  WorkProbeEngine(Mode mode, std::vector<fs::path> photos, std::vector<fs::path> laterPhotos, fs::path before)
      : PhotoCreator(true),
        mode_(mode),
        photos_(std::move(photos)),
        laterPhotos_(std::move(laterPhotos)),
        before_(test::FrameDump::ToFile(std::move(before))) {}

  bool LoadInferenceLibraries(void*, void*, int) override { return true; }
  bool LoadModels(int, bool) override { return true; }
  // No portrait-scale model: the scale is not measured.
  float DetectFaceSize() override { return 0; }
  // The stand-in network: half the photo's colours, fully opaque.
  bool RunPrediction(int, int, bool, const ImageBuffer* image) override {
    const ImageBuffer& photo = image != nullptr ? *image : inputImage;
    standInOutput_.assign(static_cast<std::size_t>(photo.PixelCount()) * 4, 1.0f);
    for (std::int64_t p = 0; p < photo.PixelCount(); ++p) {
      for (int k = 0; k < 3; ++k) standInOutput_[p * 4 + k] = 0.5f * photo.data[p * photo.channels + k];
    }
    networkOutput = CorvaneImage{photo.width, photo.height, 4, standInOutput_.data()};
    predictor.processAgain = false;
    predictor.imageDirty = false;
    predictor.tileCount = predictor.lastPredictionTileCount = ComputeTileCount();
    predictor.resultValid = true;
    return true;
  }

  // The save's first step waits, in the modes that need it under way, for
  // what is to come while it runs: the user's cancel, the window's close.
  bool GetOutputImage(SharedImage& output, HostProgressCallback progressCallback) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto awaited = [this] {
      if (mode_ == Mode::kCancelSave) return saveSession.request.cancelRequested.load();
      if (mode_ == Mode::kCloseDuringSave) return closePushed_.load();
      return true;
    };
    while (!awaited() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return PhotoCreator::GetOutputImage(output, std::move(progressCallback));
  }

  void DrawMainWindow(int width, int height) override {
    if (!observing_) {
      SetItemObserver(&clicker_);
      observing_ = true;
    }
    PhotoCreator::DrawMainWindow(width, height);
    switch (mode_) {
      case Mode::kSave: SaveSteps(); break;
      case Mode::kDropOnto: DropSteps(); break;
      case Mode::kTwoBatches: BatchSteps(); break;
      case Mode::kCancelSave: CancelSaveSteps(); break;
      case Mode::kCloseDuringSave: CloseDuringSaveSteps(); break;
      case Mode::kPaintThenClose: PaintThenCloseSteps(); break;
    }
    clicker_.AfterFrame(window);
    frameDump_.OnFrameBuilt(stepsDone_);
  }
  void ProcessPendingActions() override {
    PhotoCreator::ProcessPendingActions();
    if (frameDump_.Done() && !quitSent_) {
      // What the dumped frame showed (the window's end takes the toasts away).
      if (mode_ == Mode::kDropOnto) {
        for (const Toast& toast : toasts.Snapshot())
          std::printf("toast: %s: %s\n", toast.title.c_str(), toast.text.c_str());
      }
      // Closes the window the way the desktop's close button does.
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      quitSent_ = SDL_PushEvent(&quit) == 1;
    }
  }
  int RunWindow(void* module, SDL_Window* host) override {
    const int runState = PhotoCreator::RunWindow(module, host);
    if (mode_ == Mode::kSave) std::printf("saved: %s\n", saved_ ? "yes" : "no");
    if (mode_ == Mode::kDropOnto) std::printf("photo after the drop: %s\n", currentPath.Get().c_str());
    if (mode_ == Mode::kTwoBatches) std::printf("batches complete: %d\n", batchesComplete_);
    if (mode_ == Mode::kCancelSave) {
      std::printf("photo after the cancel: %s\n", photoAfterCancel_.c_str());
      std::printf("result written: %s\n", resultWritten_ ? "yes" : "no");
    }
    if (mode_ == Mode::kCloseDuringSave) {
      std::printf("saved: %s\n", lastSaveSucceeded ? "yes" : "no");
      std::printf("progress shown while closing: %s\n", progressWhileClosing_ ? "yes" : "no");
    }
    if (mode_ == Mode::kPaintThenClose) std::printf("closed\n");
    return runState;
  }

 private:
  // The photo's processing has ended and its result has been on screen for
  // a while.
  bool RestsOnTheResult() {
    const bool processed = imageHandler.image.HasPixels() && resultComposed && busyCounter.load() == 0 && !IsBusy();
    restFrames_ = processed ? restFrames_ + 1 : 0;
    return restFrames_ >= kRestFrames;
  }

  void SaveSteps() {
    if (step_ == 0 && RestsOnTheResult()) {
      before_.DumpThisFrame();
      pendingAction = PendingAction::kSave;  // what "Save" asks for
      step_ = 1;
    } else if (step_ == 1 && saveSession.request.step == kSaveNone && !saveSession.request.confirmed) {
      saved_ = lastSaveSucceeded;
      stepsDone_ = true;
    }
  }

  void CancelSaveSteps() {
    RequestRedraw();  // the steps go on without input
    if (clicker_.Clicking()) return;
    if (step_ == 0 && RestsOnTheResult()) {
      pendingAction = PendingAction::kSave;  // what "Save" asks for
      step_ = 1;
    } else if (step_ == 1 && saveSession.request.confirmed && DialogShown(kProgressDialog)) {
      clicker_.Click("Cancel", kProgressDialog);
      step_ = 2;
    } else if (step_ == 2 && !saveSession.UnderWay() && RestsOnTheResult()) {
      photoAfterCancel_ = HasImage() ? currentPath.Get() : std::filesystem::path();
      resultWritten_ = std::filesystem::exists(saveSession.request.path);
      stepsDone_ = true;
      step_ = 3;
    }
  }

  void CloseDuringSaveSteps() {
    RequestRedraw();
    if (step_ == 0 && RestsOnTheResult()) {
      pendingAction = PendingAction::kSave;
      step_ = 1;
    } else if (step_ == 1 && saveSession.UnderWay()) {
      PushQuit();
      closePushed_ = true;
      step_ = 2;
    } else if (step_ == 2) {
      progressWhileClosing_ = progressWhileClosing_ || DialogShown(kProgressDialog);
    }
  }

  void PaintThenCloseSteps() {
    RequestRedraw();
    if (clicker_.Clicking()) return;
    const bool asked = DialogShown(kDiscardDialog);
    switch (step_) {
      case 0:
        if (RestsOnTheResult()) {
          clicker_.Click("##eraser");
          ++step_;
        }
        break;
      case 1:
      case 2:
        if (maskTool == kMaskToolEraser) {
          // A dab of the eraser in the middle of the photo: the pointer
          // moves there, then its button is pressed and released.
          int width = 0, height = 0;
          SDL_GetWindowSize(window, &width, &height);
          if (step_ == 1) {
            SDL_WarpMouseInWindow(window, width / 2, height / 2 - 60);
          } else {
            test::PushClick(window, width / 2, height / 2 - 60);
          }
          ++step_;
        }
        break;
      case 3:
        if (maskWork.Unsaved()) {
          PushQuit();
          ++step_;
        }
        break;
      case 4:
        // The question, on screen for a few frames: the picture to look at.
        if (asked && ++questionFrames_ == 5) {
          before_.DumpThisFrame();
          std::printf("question: %s\n", DiscardQuestionText(discardQuestion.PhotoName()).c_str());
          clicker_.Click("Cancel", kDiscardDialog);
          restFrames_ = 0;
          ++step_;
        }
        break;
      case 5:
        if (!asked && !discardQuestion.Pending() && ++restFrames_ >= kRestFrames) {
          std::printf("still open after Cancel: %s\n", HasImage() ? currentPath.Get().c_str() : "no photo");
          PushQuit();
          ++step_;
        }
        break;
      case 6:
        if (asked) {
          clicker_.Click("Discard", kDiscardDialog);
          ++step_;
        }
        break;
      default: break;
    }
  }

  void DropSteps() {
    if (step_ != 0 || !RestsOnTheResult()) return;
    test::PushDrop(window, laterPhotos_);
    step_ = 1;
    stepsDone_ = true;
  }

  // Each batch: listed, started, complete; the first is then cleared.
  void BatchSteps() {
    RequestRedraw();  // the steps go on without input
    if (clicker_.Clicking()) return;
    if (saveSession.request.confirmationWanted || ImGui::IsPopupOpen("Save confirmation")) {
      clicker_.Click("Ok");
      return;
    }
    const BatchState state = CurrentBatchState();
    const bool ended = state == BatchState::kComplete && !batchQueue.batchThreadActive;
    switch (step_) {
      case 0:
        OpenFileList(photos_);
        ++step_;
        break;
      case 1:
      case 4:
        if (state == BatchState::kListed) {
          clicker_.Click(" Start Processing ");
          ++step_;
        }
        break;
      case 2:
        if (ended) {
          ++batchesComplete_;
          clicker_.Click(" Clear List ");
          ++step_;
        }
        break;
      case 3:
        if (batchQueue.Empty() && state == BatchState::kIdle) {
          OpenFileList(laterPhotos_);
          ++step_;
        }
        break;
      case 5:
        if (ended) {
          ++batchesComplete_;
          stepsDone_ = true;
          ++step_;
        }
        break;
      default: break;
    }
  }

  Mode mode_;
  std::vector<fs::path> photos_, laterPhotos_;
  std::vector<float> standInOutput_;
  Clicker clicker_;
  bool observing_ = false;
  int step_ = 0;
  int restFrames_ = 0;
  bool stepsDone_ = false;
  bool saved_ = false;
  int batchesComplete_ = 0;
  std::filesystem::path photoAfterCancel_;
  bool resultWritten_ = false;
  std::atomic<bool> closePushed_{false};
  bool progressWhileClosing_ = false;
  int questionFrames_ = 0;
  test::FrameDump before_;
  test::FrameDump frameDump_ = test::FrameDump::FromEnvironment();
  bool quitSent_ = false;
};

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s save PHOTO BEFORE.png | drop-onto PHOTO DROPPED | two-batches A... -- B... | "
               "cancel-save PHOTO | close-during-save PHOTO | paint-then-close PHOTO QUESTION.png\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "save" || mode == "drop-onto") && argc == 4) {
    const bool save = mode == "save";
    auto* engine = new WorkProbeEngine(save ? Mode::kSave : Mode::kDropOnto, {}, save ? std::vector<fs::path>{}
                                                                                       : std::vector<fs::path>{argv[3]},
                                       save ? fs::path(argv[3]) : fs::path());
    return RunApplicationWith(OwnedEngine(engine), {"tarsel", argv[2]}, StandardConsole());
  }
  if ((mode == "cancel-save" || mode == "close-during-save") && argc == 3) {
    const Mode run = mode == "cancel-save" ? Mode::kCancelSave : Mode::kCloseDuringSave;
    return RunApplicationWith(OwnedEngine(new WorkProbeEngine(run, {}, {}, {})), {"tarsel", argv[2]}, StandardConsole());
  }
  if (mode == "paint-then-close" && argc == 4) {
    return RunApplicationWith(OwnedEngine(new WorkProbeEngine(Mode::kPaintThenClose, {}, {}, argv[3])), {"tarsel", argv[2]},
                              StandardConsole());
  }
  if (mode == "two-batches") {
    std::vector<fs::path> first, second;
    bool later = false;
    for (int i = 2; i < argc; ++i) {
      if (std::string(argv[i]) == "--") {
        later = true;
      } else {
        (later ? second : first).push_back(argv[i]);
      }
    }
    if (first.empty() || second.empty()) return Usage(argv[0]);
    return RunApplicationWith(OwnedEngine(new WorkProbeEngine(Mode::kTwoBatches, first, second, {})), {"tarsel"},
                              StandardConsole());
  }
  return Usage(argv[0]);
}
