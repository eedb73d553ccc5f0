// A test helper run under a virtual X server by the window tests: the
// program's window with one of the dialogs or the batch strip on screen, at
// its real size, for a frame dump (frame_dump.h) to look at.
//
//   tarsel_dialog_probe save-confirmation PHOTO
//     The photo open and the question before its result replaces a file.
//   tarsel_dialog_probe progress PHOTO
//     The photo open and the progress dialog of a running batch.
//   tarsel_dialog_probe strip PHOTO...
//     The photos listed as a batch (the first open in the editor, the second
//     saved, the third not saved) with the strip and the batch controls.
//     When the run ends it prints what the first thumbnail takes on the GPU
//     as "thumbnail bytes per pixel <n>".
//   tarsel_dialog_probe batch-confirmation PHOTO...
//     The same batch with the question before its results replace files.
//   tarsel_dialog_probe resolution PHOTO...
//     The same batch interrupted by a change of the portrait scale.
//   tarsel_dialog_probe settings
//     The settings dialog with the inference library's real information.
//   tarsel_dialog_probe not-happy PHOTO
//     The photo open and the "Not happy?" dialog over it.
//   tarsel_dialog_probe discard-question PHOTO
//     The photo open, its mask changed by hand, and the question before that
//     work is let go.
//   tarsel_dialog_probe not-happy-send PHOTO
//     The same, where "Send photo" is clicked through the desktop's events
//     (the pointer moved onto it, its button pressed) once the dialog shows.
//     The run ends when the dialog has closed by itself, with "dialog closed
//     after the upload: <the toast's text>", or 20 s after the click with
//     "dialog still open".
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/photo_creator.h"
#include "desktop_input.h"
#include "frame_dump.h"
#include "ui/gl_functions.h"
#include "ui/item_notes.h"
#include "ui/screen_state.h"

namespace {

using namespace tarsel;

// Clicks "Send photo" of the "Not happy?" dialog as a user would, and watches
// the dialog close by itself once the upload has ended.
class SendPhotoClicker : public ItemObserver {
 public:
  void OnItem(ImGuiID, const char* label, const ImRect& rect) override {
    if (std::string(label) == "Send photo") button_ = rect;
  }

  // After each frame, while the dialog's engine runs it.
  void AfterFrame(PhotoEngine& engine) {
    if (done_) return;
    // Until the click the probe stands in for the user, whose input draws the
    // frames; after it only the program itself asks for them.
    if (step_ <= 3) engine.RequestRedraw();
    if (!button_) return;
    const ImVec2 centre = button_->GetCenter();
    if (step_ == 0) {
      SDL_WarpMouseInWindow(engine.window, static_cast<int>(centre.x), static_cast<int>(centre.y));
    } else if (step_ == 3) {
      test::PushClick(engine.window, static_cast<int>(centre.x), static_cast<int>(centre.y));
      SDL_AddTimer(20000, PushQuit, nullptr);
    } else if (step_ > 3 && !DialogOnScreen(engine.notHappyLabel)) {
      const auto toasts = engine.toasts.Snapshot();
      closedWith_ = toasts.empty() ? std::string("no toast") : toasts.back().text;
      done_ = true;
    }
    ++step_;
  }
  bool Done() const { return done_; }
  void Report() const {
    if (closedWith_) {
      std::printf("dialog closed after the upload: %s\n", closedWith_->c_str());
    } else {
      std::printf("dialog still open\n");
    }
  }

 private:
  // Open, or still drawn in the frame that closed it.
  static bool DialogOnScreen(const std::string& name) {
    for (const ImGuiPopupData& popup : GImGui->OpenPopupStack)
      if (popup.Window != nullptr && name == popup.Window->Name) return true;
    const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    return window != nullptr && window->Active;
  }
  static Uint32 PushQuit(Uint32, void*) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
  }

  std::optional<ImRect> button_;
  int step_ = 0;
  bool done_ = false;
  std::optional<std::string> closedWith_;
};

class DialogEngine : public PhotoCreator {
 public:
  DialogEngine(std::string mode, std::vector<std::filesystem::path> photos)
      : PhotoCreator(true), mode_(std::move(mode)), photos_(std::move(photos)) {}

  // Only the settings show what the inference library reports.
  bool LoadInferenceLibraries(void* module, void* reserved, int mode) override {
    return mode_ == "settings" ? PhotoCreator::LoadInferenceLibraries(module, reserved, mode) : true;
  }
  bool LoadModels(int mode, bool force) override {
    return mode_ == "settings" ? PhotoCreator::LoadModels(mode, force) : true;
  }
  float DetectFaceSize() override { return 0; }
  // No network runs: the photo is shown as it is.
  bool UpdateImage(bool, HostProgressCallback, bool) override {
    predictor.resultValid = true;
    predictor.imageDirty = false;
    predictor.lastPredictionTileCount = predictor.tileCount.load();
    return true;
  }

  void DrawMainWindow(int width, int height) override {
    if (!prepared_) Prepare();
    // The worker that a shown photo starts would lower the running flag; the
    // interrupted batch starts none.
    if (mode_ == "resolution") processingRunning = false;
    if (mode_ == "progress") {
      processingRunning = true;
      progress = 0.4f;
      SetStatusText("Batching in process: 3/10");
    }
    if (mode_ == "not-happy-send" && !clickerSet_) {
      SetItemObserver(&clicker_);
      clickerSet_ = true;
    }
    PhotoCreator::DrawMainWindow(width, height);
    if (mode_ == "not-happy-send") clicker_.AfterFrame(*this);
    frameDump_.OnFrameBuilt();
  }
  // The dialog is asked for once the photo's first processing has ended.
  void DrawNotHappyButton() override {
    PhotoCreator::DrawNotHappyButton();
    if (mode_.rfind("not-happy", 0) == 0 && !notHappyAsked_ && !IsBusy()) {
      notHappyAsked_ = true;
      ImGui::OpenPopup(notHappyLabel.c_str());
      RequestRedraw();  // as the click that opens it would
    }
  }
  int RunWindow(void* module, SDL_Window* host) override {
    const int runState = PhotoCreator::RunWindow(module, host);
    if (mode_ == "not-happy-send") clicker_.Report();
    return runState;
  }
  bool DrawMenuBar() override {
    const bool result = PhotoCreator::DrawMenuBar();
    if (mode_ == "settings" && !settingsOpened_) {
      settingsOpened_ = true;
      Screens(*this).systemInfoText = BuildSystemInfoText();
      ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::OpenPopup("##Settings");
    }
    return result;
  }
  void ProcessPendingActions() override {
    PhotoCreator::ProcessPendingActions();
    if ((frameDump_.Done() || clicker_.Done()) && !quitSent_) {
      if (mode_ == "strip") PrintThumbnailBytes();
      processingRunning = false;
      maskWork.Forget();  // the probe's close asks nothing
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      quitSent_ = SDL_PushEvent(&quit) == 1;
    }
  }

 private:
  // Asks the graphics driver how many bits each sample of the first
  // thumbnail's texture has.
  void PrintThumbnailBytes() {
    const auto entry = batchQueue.EntryAt(0);
    const Texture* texture = entry ? entry->thumbnail.Peek() : nullptr;
    using GetLevelParameter = void (*)(GLenum, GLint, GLenum, GLint*);
    const auto getLevelParameter =
        reinterpret_cast<GetLevelParameter>(SDL_GL_GetProcAddress("glGetTexLevelParameteriv"));
    if (texture == nullptr || texture->GpuName() == 0 || getLevelParameter == nullptr) return;
    glBindTexture(GL_TEXTURE_2D, texture->GpuName());
    GLint bits = 0;
    for (const GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
      GLint sampleBits = 0;
      getLevelParameter(GL_TEXTURE_2D, 0, size, &sampleBits);
      bits += sampleBits;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    std::printf("thumbnail bytes per pixel %d\n", bits / 8);
  }

  void Prepare() {
    prepared_ = true;
    if (mode_ == "strip" || mode_ == "batch-confirmation" || mode_ == "resolution") {
      OpenFileList(photos_);
      batchQueue.previewThread.join();
      const BatchEntries entries = batchQueue.Snapshot();
      if (entries.size() > 2) {
        entries[1]->state = kEntrySaved;
        entries[2]->state = kEntryNotSaved;
      }
      if (!entries.empty()) {
        entries[0]->selected = true;
        OpenImage(entries[0]->path);
      }
      if (mode_ == "batch-confirmation") {
        saveSession.request.proposedPath = batchQueue.EnsureOutputFolder();
        saveSession.request.confirmationWanted = true;
      }
      if (mode_ == "resolution") {
        batchQueue.state = BatchState::kRunning;
        resolutionChangedRequest = true;
        progress = 0.6f;
      }
      return;
    }
    if (!photos_.empty()) OpenImage(photos_.front());
    if (mode_ == "discard-question") {
      maskWork.NoteEdit();  // as a brush stroke does
      discardQuestion.AskFirst([] {});
    }
    if (mode_ == "save-confirmation") {
      const std::filesystem::path photo = photos_.front();
      saveSession.request.proposedPath = photo.parent_path() / (photo.stem().string() + "_retouched" + photo.extension().string());
      saveSession.request.confirmationWanted = true;
    }
  }

  std::string mode_;
  std::vector<std::filesystem::path> photos_;
  bool prepared_ = false;
  bool settingsOpened_ = false;
  bool quitSent_ = false;
  bool notHappyAsked_ = false;
  bool clickerSet_ = false;
  SendPhotoClicker clicker_;
  tarsel::test::FrameDump frameDump_ = tarsel::test::FrameDump::FromEnvironment();
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::vector<std::string> modes{"save-confirmation", "progress",  "strip",          "batch-confirmation",
                                       "resolution",        "settings",  "not-happy",      "not-happy-send",
                                       "discard-question"};
  if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
    std::fprintf(stderr, "usage: %s %s [PHOTO...]\n", argv[0],
                 "save-confirmation|progress|strip|batch-confirmation|resolution|settings|not-happy|not-happy-send|"
                 "discard-question");
    return 2;
  }
  std::vector<std::filesystem::path> photos(argv + 2, argv + argc);
  return tarsel::RunApplicationWith(tarsel::OwnedEngine(new DialogEngine(mode, std::move(photos))), {"tarsel"},
                                    tarsel::StandardConsole());
}
