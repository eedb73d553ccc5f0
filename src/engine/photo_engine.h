// The application object: one per process. It owns everything the run needs
// and its virtual operations are the one interface through which main, the
// window, the screens, the processing worker and the batch thread drive the
// program. The tool (photo_creator.h) derives from it.
//
// Where the methods live, by group:
//   engine/photo_engine.cpp            construction, destruction, strength, status text
//   engine/photo_engine_init.cpp       Init
//   engine/photo_engine_worker.cpp     the processing worker, StopProcessing, IsBusy
//   engine/photo_engine_trigger.cpp    Redraw, UpdateProcessing (the per-frame decision)
//   engine/photo_engine_prediction.cpp, _tile_count.cpp, _face_size.cpp
//                                      the tiled prediction and what sizes it
//   engine/photo_creator_update.cpp    the tool's update step (blend, preview, display)
//   engine/photo_creator.cpp, _descriptor.cpp   the tool's names and descriptor
//   engine/photo_engine_outputs.cpp    GetOutputImage, GetResultImage
//   engine/photo_engine_buffers.cpp    work images: allocation and freeing
//   engine/photo_engine_display.cpp    SetDisplayImage, RefreshView, monitor profile
//   engine/photo_engine_textures.cpp   uploads into texture slots
//   engine/photo_engine_open.cpp       LoadImageFile, OpenImage, OpenFileList
//   engine/photo_engine_navigation.cpp OpenAdjacentImage
//   engine/photo_engine_file_dialog.cpp the open and "Save As" file dialog
//   engine/photo_engine_batch.cpp      the batch list and its threads
//   engine/photo_engine_mask.cpp       painting, filling and inverting the mask
//   engine/photo_engine_actions.cpp    ProcessPendingActions
//   engine/photo_engine_settings.cpp   the host's descriptor and settings texts
//   engine/photo_engine_title.cpp      the window title
//   engine/photo_engine_toasts.cpp, _submission.cpp   toasts; the "Not happy?" upload
//   engine/photo_engine_libraries.cpp, _models.cpp, _model_switch.cpp
//                                      inference libraries, models, the model switch
//   ui/*.cpp                           the window and every Draw… screen, each in
//                                      the file named for what it draws
// and members of their own, each with its file in engine/ (the screens' in ui/):
//   errorQueue     error_queue.h     messages any thread reports, shown once a frame
//   saveSession    save_session.h    the pending save and its steps (SaveOutputFile
//                                    and SaveImage forward to it)
//   stop           stop_sequence.h   the end of StopProcessing that waits for the
//                                    batch thread and a save step, frame by frame
//   memoryPolicy   photo_memory_policy.h  what a photo's memory is kept for, given
//                                    back or left to the exit
//   batchControl   batch_control.h   what the screens and a stop do to a batch
//   toasts, redrawRequests, maskSnapshot   toast_queue.h, redraw_requests.h,
//                                    mask_snapshot.h
//   maskWork, discardQuestion   mask_work.h, discard_question.h: the hand's work
//                                    on the mask, and the question before it goes
//   windowClose    window_close.h    the close that waits for a save and asks
//   screenState    ui/screen_state.h the screens' own state (pointer, stroke, dialogs)
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_queue.h"
#include "corvane_api.h"
#include "engine/background_task.h"
#include "engine/batch_control.h"
#include "engine/discard_question.h"
#include "engine/editor_state.h"
#include "engine/error_queue.h"
#include "engine/guarded_value.h"
#include "engine/gui_window_state.h"
#include "engine/mask_snapshot.h"
#include "engine/mask_work.h"
#include "engine/pending_action.h"
#include "engine/photo_memory_policy.h"
#include "engine/product_descriptor.h"
#include "engine/redraw_requests.h"
#include "engine/save_session.h"
#include "engine/stop_sequence.h"
#include "engine/toast_queue.h"
#include "engine/ui_icon_set.h"
#include "engine/window_close.h"
#include "imagefiles/image_handler.h"
#include "inference/corvane_library.h"
#include "inference/lumevo_predictor.h"
#include "inference/observable_flag.h"
#include "pixels/display_image.h"
#include "inference/prerequisites.h"
#include "online/transfer_abort.h"
#include "pixels/shared_image.h"
#include "pixels/texture_slot.h"
#include "platform/file_dialog.h"

struct ImFont;
struct ImVec2;

namespace tarsel {

class CloudClient;
struct ScreenState;

// Run state values: what the program as a whole is doing.
enum RunState : int {
  kRunWindowUnavailable = -1,  // returned by RunWindow only: the window could not be opened
  kRunNormal = 0,
  kRunFatalError = 1,
  kRunStopped = 2,
  kRunStopping = 3,
  kRunApplyFinished = 4,
  kRunApplyWhileBusy = 6,
};

// The mask tool of the image view.
enum MaskTool : int { kMaskToolPan = 0, kMaskToolBrush = 1, kMaskToolEraser = 2 };

// Progress callback that a host may hand to output requests.
class PhotoEngine;
using HostProgressCallback = std::function<void(PhotoEngine*, float percent)>;

// The size in screen pixels at which the image view shows the photo.
struct ShownSize {
  int width = 0;
  int height = 0;
  bool operator==(const ShownSize&) const = default;
};

struct WindowSettings {
  int x = 100, y = 100;
  int width = 900, height = 720;
  int savedWidth = 900, savedHeight = 720;
  int clientWidth = 900, clientHeight = 720;
  int leftButtonDown = 0;
  bool maximized = false;
};

// The inference library's progress callback for the engine `user`: stores the
// progress, passes it on to the host's callback and answers true when the
// prediction is to abort (cancel requested, stopping, resolution changed).
bool ProgressCallback(void* user, float percent);

// The progress bar's fill (0..1) at `percent` of the prediction. The
// prediction is most of an update's work, not all of it: after it the
// library scales its output back to the photo and the result is blended and
// shown, so the bar is full only once the update has composed the result.
constexpr float PredictionProgress(float percent) { return 0.9f * percent / 100.0f; }

// The portrait-scale model's input: the photo averaged down to a square of
// this side.
constexpr int kFaceSizeInputSide = 256;

// Once per frame (the main window): the error queue's messages become one
// toast that stays ten hours (until clicked away), an error toast unless
// they are all warnings. While a batch runs they wait for its end, and are
// shown together after it.
void ShowQueuedMessages(PhotoEngine& engine);

class PhotoEngine : public TGUIWindow {
 public:
  PhotoEngine();
  virtual ~PhotoEngine();
  PhotoEngine(const PhotoEngine&) = delete;
  PhotoEngine& operator=(const PhotoEngine&) = delete;

  // ---- Virtual operations, in the order of the engine's operation table ----

  // Destroys the engine; bit 0 of `flags` also frees its memory.
  virtual void DestroyAndDelete(int flags);
  // Runs the interactive window until it closes; returns the run state.
  virtual int RunWindow(void* moduleInstance, SDL_Window* hostWindowHandle);
  // Makes the main window, hidden, with its OpenGL context, ImGui, the fonts
  // and the drawing objects, for RunWindow to show. GUI thread; it touches
  // nothing that loading a photo uses, so a photo may load on another thread
  // meanwhile. What cannot be had is left to RunWindow, which then opens the
  // window itself and tells the user what failed.
  virtual void PrepareWindow();
  // Closes the window that PrepareWindow made, unless RunWindow showed it.
  void DiscardPreparedWindow();
  // GUI thread, while the photo named for the window loads: once the loader
  // has told the photo's display size (displaySizeAhead), makes the GPU
  // texture of its view in the window that PrepareWindow made and has the
  // graphics driver take all its memory, so that the first frame only copies
  // the picture in. True once done, or when there is nothing to do.
  virtual bool PrepareViewTexture();
  // The display size of the photo being loaded, told as soon as its header is
  // read; none before.
  GuardedValue<std::optional<DisplaySize>> displaySizeAhead;
  // Prepares a constructed engine for work (mode 3 in this program).
  virtual bool Init(int mode);
  // Takes a loaded photo as the source of the work images and the views.
  virtual bool SetDisplayImage(ImageBuffer& image);
  // Loads a photo file into the image state and the views and makes it the
  // current photo; a failure is queued under "Load Image Error".
  virtual bool LoadImageFile(const std::filesystem::path& path);
  // The open dialog's files: one file (with no batch listed) is opened as
  // OpenImage opens it, several are added to the batch list. True when the
  // files were taken.
  virtual bool OpenFileList(const std::vector<std::filesystem::path>& paths);
  // Frees the current photo, opens `path` and refreshes the view. Refused
  // (with a toast) while the photo is being saved or sent, and (with the
  // reason queued, the photo kept) when `path` cannot be opened.
  virtual void OpenImage(const std::filesystem::path& path);
  // Rebuilds the view textures from the display image.
  virtual void RefreshView();
  // Remakes the photo's colour transforms for the monitor's current profile
  // and, when that profile changed, the unprocessed view.
  void UpdateMonitorProfile();
  // Sets the main window's title for the current photo (GUI thread only).
  virtual void UpdateWindowTitle();
  // Once per frame, on the GUI thread: retitles the window when the photo it
  // named was freed since the last call, whoever freed it.
  void RetitleWhenPhotoFreed();
  // Loads, binds and initialises one inference-library instance per model
  // name, loads every model but the main one and lists the devices. False
  // (with the reason in the error queue) when the libraries cannot be used.
  virtual bool LoadInferenceLibraries(void* resourceModule, void* reserved, int mode);
  // Loads the tool's main model into the first library instance, once per
  // run; later calls only follow the online-model setting. True when the main
  // model is loaded.
  virtual bool LoadModels(int mode, bool force);
  virtual void ReservedHook15() {}
  // Stops the worker and frees the work images, textures and library images.
  // Within a run of photos (memoryPolicy), the blocks of the photo and its
  // work images are kept for the next photo instead.
  virtual void FreeImageBuffers(bool keepTextures);
  virtual void OnImageBuffersFreed() {}
  // Stops processing and the batch (the deferred actions' stop request):
  // cancels and joins the worker, ends the pending save and frees the photo.
  // What must wait for a batch or save step still under way on another
  // thread is left to `stop`, and the window goes on meanwhile.
  virtual void StopProcessing();
  // The stop's waiting for the threads that work on the photo (stop_sequence.h).
  StopSequence stop{*this};
  virtual void SetStepButtonVisible(bool visible) { stepButtonVisible = visible; }
  // The one place where the strength is limited to 0..1 and, when it
  // changed, the result is asked to be blended again (the screens and
  // settings texts change it only through this).
  virtual void SetEffectStrength(float strength);
  // The strength slider, every frame it is drawn: while it is `dragging`,
  // the processed view follows the strength at the size the view shows the
  // photo (a fraction of the display picture's work); once the drag has
  // ended, the view is made again at the display size.
  void FollowStrengthDrag(bool dragging);
  bool StrengthDragged() const { return strengthDragged_.load(); }
  // The image view, every frame it shows the photo: the size it shows it at.
  void SetShownSize(ShownSize shown) { shownSize_.Set(shown); }
  // That size when it is smaller than the display picture (the whole photo
  // in view); none when the view needs the display picture's every pixel.
  // Any thread.
  std::optional<ShownSize> ShownSmallerThanDisplay() const;
  virtual void SetSecondaryAmount(float amount) { secondaryAmount = amount; }
  virtual void SetHostIntOption(int value) { hostIntOption = value; }
  virtual void ReservedHook26() {}
  // Sets the portrait-scale override (0 automatic .. 3 full-length) and
  // recomputes the tile count, whose change makes the processing run again.
  // The screens and settings texts change the override only through it.
  virtual void SetPortraitScaleMode(int mode);
  virtual void SetLayerMaskEnabled(bool enabled) { layerMaskEnabled = enabled; }
  virtual void SetAuxOptionFlag(bool value) { auxOptionFlag = value; }
  // Queues an on-screen message; any thread may call it.
  virtual void ShowToast(int durationMs, int kind, const std::string& text, const std::string& title);
  // Asks for a save of the loaded photo's result (SaveSession::Start says
  // which); a callback becomes the engine's `hostContext`.
  virtual bool SaveOutputFile(std::filesystem::path path, bool saveAs, bool runToEnd, bool saveToDefault,
                              HostProgressCallback hostCallback) {
    if (hostCallback) hostContext = std::move(hostCallback);
    return saveSession.Start(std::move(path), saveAs, runToEnd, saveToDefault);
  }
  // The tool's update step; the engine without a tool has nothing to update.
  // `progressCallback` (may be empty) hears the prediction's progress; without
  // `force` the step returns true at once while a worker or a batch runs.
  virtual bool UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) {
    (void)applyToDisplay, (void)progressCallback, (void)force;
    return true;
  }
  // Performs the step of the pending save (saveSession).
  virtual void SaveImage(bool printToConsole) { saveSession.PerformStep(printToConsole); }
  // Lets the user choose the file that "Save As" writes, offering
  // `proposed`: the file dialog in save mode, whose answer continues the save
  // (SaveSession::ContinueSaveAs).
  virtual void ChooseSaveAsPath(const std::filesystem::path& proposed);
  // Tile count from the measured portrait scale or its override, the
  // photo's size, the engine's tile base and the predictor's scale factor.
  virtual int ComputeTileCount();
  // Runs the tool's network over `image` (none: the photo) by tiles of
  // tileSize pixels overlapping by `overlap`, with the tile count stored
  // first. True when the network output is usable: 4 channels at the image's
  // size, made while the program runs normally. Failures are queued.
  virtual bool RunPrediction(int tileSize, int overlap, bool negateTileCount, const ImageBuffer* image);
  // The photo's portrait scale, measured once per photo with the second
  // model; -1 when the measurement failed or was made already, 0 when it is
  // switched off or there is no portrait-scale model.
  virtual float DetectFaceSize();
  virtual bool ReservedHook43() { return false; }
  virtual bool OnResolutionPrompt() { return false; }
  // View buttons of the tool under the compare button; the engine has none.
  virtual void DrawExtraViewButtons() {}
  virtual bool ShowsExtraStepButton() { return false; }
  virtual bool DrawMiddleBarExtras(int width) {
    (void)width;
    return false;
  }
  virtual void DrawSidePanel(int width, int height) { (void)width, (void)height; }
  // The batch start of " Start Processing ", " Start " and " Resume ": makes
  // the output folder, then asks first ("Save confirmation", naming the
  // folder) when a result would replace a file there, else starts the batch
  // thread. Nothing while a batch runs. GUI thread.
  virtual void OnStartBatch();
  // The network's output as a colour-and-alpha layer in the caller's
  // 4-channel image of the photo's size; the engine without a tool has none.
  virtual bool GetLayerOutput(ImageBuffer& layer, bool firstChannelOne) {
    (void)layer, (void)firstChannelOne;
    return false;
  }
  // Processing, a batch, a save or a stop under way.
  virtual bool IsBusy() const;
  // Starts the processing worker unless a photo is missing or a worker is
  // still counted; the finished previous worker is joined first.
  virtual void StartProcessingThread(bool markRunning);
  // Optionally asks the running prediction to abort, then waits for the
  // worker to end. Any thread but the worker itself may call it.
  virtual void StopProcessingThread(bool cancel);
  // Once per frame, at the end of the main window's drawing: turns the
  // frame's edits into a re-run request and lets UpdateProcessing decide.
  void Redraw();
  // Reloads the models when asked, then cancels a worker busy with an
  // outdated photo or tiling and starts one whenever the result is out of
  // date, unless the batch owns the processing. GUI thread only.
  void UpdateProcessing();
  // The stored network output no longer fits: the photo or the models changed
  // or the tile count moved since it was made.
  bool PredictionOutdated() const;
  // Allocates the mask, result and display images for the loaded photo.
  virtual bool AllocateWorkBuffers();
  virtual bool OnImageBuffersReady() { return true; }


  // ---- Outputs (waiting for a running worker first) ----

  // The composed result, brought up to date, as a 4-channel image held by
  // `output`; failures are queued. `progressCallback` (may be empty) hears
  // the prediction's progress and 99 at the end. Asked for the image
  // handler's own output (the save) of a photo without alpha, it gives a
  // share of the result's 3-channel pixels instead of a copy.
  virtual bool GetOutputImage(SharedImage& output, HostProgressCallback progressCallback);
  // Copies the result into the caller's 3- or 4-channel image of the photo's
  // size. False, with nothing written, when there is no result or the image
  // does not fit.
  bool GetResultImage(ImageBuffer& destination, bool firstChannelOne);
  // Named extra outputs: the engine has none.
  std::vector<ImageBuffer> GetExtraOutput(std::string name);

  // ---- Error queue (any thread) ----

  // Queues one message for the next frame's error toast (errorQueue).
  void ReportError(std::string title, std::string text) { errorQueue.ReportError(std::move(title), std::move(text)); }

  // ---- Window and device ----
  // (TGUIWindow holds the window handles, the face size and the tile base.)

  // Rereads the window's size and position after a change.
  void OnWindowResized();
  // Deletes the graphics context, if any.
  void ReleaseDeviceObjects();
  // Theme, icons, fonts and UI scale, on the first call only.
  virtual void LoadUiResources();
  virtual void ApplyColorTheme();
  // Adds the text fonts at `scale` times their base pixel sizes.
  virtual void LoadFonts(float scale);
  // LoadUiResources for a desktop of `dpi` (the window asks the desktop).
  void LoadUiResourcesAtDpi(double dpi);
  // The full-window frame of the screens, for a client area of width × height.
  virtual void DrawMainWindow(int width, int height);

  // ---- Screens, drawn by DrawMainWindow in its order (GUI thread) ----
  // A dialog's body runs inside the popup that DrawMainWindow began for it
  // and ends it.
  virtual void DrawNotHappyPopup();
  virtual void DrawResolutionChangedDialog();
  virtual void DrawOverwriteDialog();
  virtual void DrawSettingsDialog();
  virtual void DrawProgressDialog();
  virtual void DrawEditorPanel(int width, int height);
  virtual void DrawBottomBar();
  virtual void DrawStartScreen(int clientWidth, int clientHeight, const ImVec2& centre);
  virtual void DrawBatchStrip(int clientWidth, int clientHeight);
  virtual void DrawApplyBar();
  // Parts of the last row: the settings button (false: it never closes
  // anything), "Cancel", "Save" and "Save As", and the batch's controls.
  virtual bool DrawMenuBar();
  virtual void DrawSaveButtons();
  virtual void DrawBatchControls();
  // The "Not happy?" button of the last row, which opens its dialog.
  virtual void DrawNotHappyButton();
  // The system information of the settings dialog: lines of name, tab, value.
  virtual std::string BuildSystemInfoText();
  // A modal dialog is open, or asked for and opening with the next frame:
  // navigation and drops, which would free the photo under it, wait. GUI
  // thread, with the window's ImGui context current.
  bool IsModalDialogOpen() const;
  // The same for the dialogs that wait for the user's answer: every modal
  // dialog but the progress dialog, which only shows work under way.
  bool DialogAwaitsAnswer() const;
  // The view button that shows the mask preview while it (or P) is held.
  void DrawHoldButton(const char* tooltip);

  // ---- The editor (GUI thread) ----
  // The picture fitted into width × height at the cursor, zoomed and
  // panned, with the mask brush under the mouse.
  void DrawImageView(int width, int height);
  // Photo pixel under the point (x, y) of the view, relative to the image
  // position, at the view's current scroll.
  struct ImagePoint {
    float x = 0, y = 0;
  };
  ImagePoint ScreenToImage(float x, float y) const;
  // The scroll that puts photo pixel `imageX` (`imageY`) under the cursor at
  // `cursorX` (`cursorY`) relative to the image position.
  float ComputeZoomScrollX(float cursorX, float imageX) const;
  float ComputeZoomScrollY(float cursorY, float imageY) const;
  // Tool buttons, brush size and mask inversion.
  void DrawToolBar();
  // One frame of the brush under the mouse at photo pixel (x, y): adds or
  // removes by tool and button (see PaintMaskStroke).
  void PaintMask(int x, int y, bool continueStroke);
  // The strength slider of the bottom bar, `width` pixels wide.
  void DrawOpacitySlider(int width);
  // The portrait-scale buttons; true when the user chose one in this frame.
  bool DrawPortraitScaleSelector(int unused);
  // The selector when the tool uses the portrait scale (the last row and the
  // progress dialogs draw it); true in the frame the user changed the choice.
  virtual bool DrawPortraitScaleIfUsed(int passedOn);
  // A click on the portrait-scale buttons while a digit key is held selects
  // that model revision; true when a new one was selected.
  bool SwitchModelByKey();
  // The gesture for revision `revision`: the online model is switched on and
  // the model update time reset; a new revision is stored (asking for a
  // reload) and announced, the current one announced as already active.
  // True when a new revision was selected.
  bool SwitchModelRevision(int revision);

  // ---- The mask (GUI thread; the worker reads it through maskSnapshot) ----
  // Paints one segment of a stroke to photo pixel (x, y) with the brush
  // radius. The right button reverses the tool (the eraser adds, the others
  // remove); without it the brush adds, the eraser removes and the pan tool
  // paints nothing. A stroke continues from its last point in `stroke`
  // only while its operation stays the same. True when the mask was painted.
  bool PaintMaskStroke(MaskStroke& stroke, int x, int y, bool continueStroke, bool rightButtonDown);
  // Every mask byte set to `value` / inverted (v becomes 255 − v).
  void FillMask(std::uint8_t value);
  void InvertMask();
  MaskSnapshot maskSnapshot;
  // The hand's edits of the mask and whether a saved file keeps them: work
  // that none keeps is not let go without asking (discardQuestion).
  MaskWork maskWork;
  // When the last item is hovered: lowers the held left button that the
  // image view paints with, and answers true.
  bool ClearMouseHeldIfHovered();
  // The hidden key sequence that shows the build date; once per frame.
  virtual void CheckHiddenKeys();
  // Display name, " v.", version and the photo's path (none without a photo).
  virtual std::wstring MakeWindowTitle();
  // Keyboard navigation between photos; once per frame.
  virtual void HandleNavigationKeys();
  // Left Alt + Left Shift + an arrow key: the previous or next photo of the
  // folder, unless a batch is listed or a dialog is open.
  virtual bool HandleImageNavigationKeys();
  // Opens the photo `step` places away (-1 or +1) in the current photo's
  // folder; "Beginning" when there is none before it.
  void OpenAdjacentImage(int step);
  // True, with a toast telling why, while the photo `path` must not be
  // opened in place of the current one: that is being saved, sent or let go,
  // or a dialog that waits for an answer is open over it.
  bool SinglePhotoOpenRefused(const std::filesystem::path& path);
  // True, with "Load Image Error" queued, when `path` is no photo that the
  // program can open (missing, a folder, another kind of file, a header that
  // does not read, a picture too large or too small to retouch): checked
  // before the open photo is let go, which then stays with its mask and
  // strength. `freedFirst`: the open photo is let go before `path` is
  // loaded, and its memory counts as free for it.
  bool PhotoFileRefused(const std::filesystem::path& path, bool freedFirst);
  // True, with "… is too small to retouch (4 × 4 pixels or less)" reported
  // under "Load Image Error" (as a warning, which ends no batch, with
  // `warningOnly`), when the photo just loaded is too small for the network
  // to retouch; the caller lets it go.
  bool LoadedPhotoTooSmall(bool warningOnly);
  // Actions the screens asked for during the frame; once per frame, after it
  // was shown.
  virtual void ProcessPendingActions();
  // Lets the user choose photos to open or add to the batch: starts the file
  // dialog, whose answer arrives in a later frame.
  virtual void ShowOpenImagesDialog();
  // Once the file dialog has closed: its photos go to OpenFileList, its
  // "Save As" file to ContinueSaveAs. Once per frame, in the deferred actions.
  void CollectFileDialogAnswer();

  // ---- Host descriptor and settings texts (JSON, written compactly) ----
  // What the tool is and how a host combines its layers with the photo.
  virtual std::string GetDescriptorJson();
  // The requested render channels and the layer parameters' live values.
  std::string GetSettingsJson();
  // Applies a settings text: 0, or -1 when it is not JSON or a render
  // channel is not a text. Values of the wrong type or out of range are
  // skipped; the others go through the setters' limits.
  int SetSettingsJson(std::string text);

  // ---- Textures (any thread uploads; the GUI thread draws and releases) ----

  // Makes a texture of width × height RGBA float pixels and puts it into
  // `slot`; the texture it replaces is released by the GUI thread at its next
  // frame. Does nothing while no window is open. A texture that cannot be made
  // leaves the slot as it was and reports "Failed to create texture".
  void UploadTexture(const float* pixels, TextureSlot& slot, int width, int height);
  // UploadTexture in 8-bit samples (4 bytes a pixel on the GPU instead of
  // 16), for pictures shown small: the batch's thumbnails.
  void UploadTexture8(const float* pixels, TextureSlot& slot, int width, int height);
  // UploadTexture of a 4-channel image.
  void UploadImageTexture(const ImageBuffer& image, TextureSlot& slot);
  // Frees every texture: the queued ones, both views and the icons.
  virtual void ReleaseTextures();
  // Decodes PNG bytes and uploads them into `slot`; bytes that do not decode
  // leave the slot as it was.
  virtual void CreateTextureFromPng(const std::uint8_t* bytes, std::size_t size, TextureSlot& slot);
  // CreateTextureFromPng of an embedded resource; nothing when it is missing.
  void LoadTextureResource(int resourceId, TextureSlot& slot);

  // ---- Model settings and the processing flags shared with the worker ----
  LumevoPredictor predictor;

  // ---- Processing and view state ----
  // The zoom target and the photo's display size and scale are read by every
  // frame while the batch thread, which loads and frees the photos, sets them.
  std::atomic<float> zoomTarget{1.0f};
  std::atomic<float> displayScale{1.0f};
  std::atomic<int> maskTool{kMaskToolPan};  // read by the worker
  int brushRadius = 10;
  std::atomic<bool> compareHeld{false};
  std::atomic<bool> previewMode{false};
  std::atomic<bool> viewChanged{false};
  std::atomic<float> progress{0};
  std::atomic<int> runState{kRunNormal};
  std::atomic<bool> processingRunning{false};
  std::atomic<bool> markRunningOnPredict{true};
  std::atomic<std::int32_t> busyCounter{0};
  // Status line of the progress dialogs; written by the batch thread.
  void SetStatusText(std::string text);
  std::string StatusText() const;

  // ---- Images ----
  ImageHandler imageHandler;
  // The photo being edited: a header sharing the pixels of imageHandler.image.
  // Where nothing is shown (the command line) the result is blended over the
  // photo's pixels and takes their block: the header then keeps the photo's
  // sizes without pixels, and the result stands as it was composed.
  ImageBuffer inputImage;
  // The 4-channel picture at the display size that the views are made of.
  OwnedImage displayImage;
  // Whether photos are ever shown. The command line shows none, so it makes
  // no display image and no picture in the monitor's colours.
  bool displayWanted = true;
  // What memory the photo may use and keep: blocks kept between the photos
  // of a run, the open photo's memory, the blocks left to the exit
  // (photo_memory_policy.h).
  PhotoMemoryPolicy memoryPolicy{*this};
  // The photo blended with the network output (3 channels in the tool). A
  // save may hold a share of it while the engine goes on.
  SharedImage resultImage;
  // The result was composed for the photo now loaded, not merely allocated
  // for it: only then may it be saved or handed out.
  std::atomic<bool> resultComposed{false};
  // One byte per photo pixel: 255 full effect, 0 none.
  std::vector<std::uint8_t> mask;
  // The last prediction; its pixels belong to the main library instance.
  CorvaneImage networkOutput{};
  std::atomic<int> displayWidth{0}, displayHeight{0};
  int faceInputWidth = kFaceSizeInputSide, faceInputHeight = kFaceSizeInputSide;
  // What the engine makes of a photo as soon as it has it, made while it
  // decoded (PicturesWhileDecoding), for SetDisplayImage and DetectFaceSize
  // to take instead of making it again. SetDisplayImage takes or drops it.
  struct MadeWhileDecoding {
    bool display = false;  // displayImage holds the photo's unprocessed picture
    OwnedImage faceInput;  // the portrait-scale model's input, when made
  };
  MadeWhileDecoding madeWhileDecoding;
  // The photo in the editor; the batch thread changes it while the GUI thread
  // reads it.
  GuardedValue<std::filesystem::path> currentPath;
  std::vector<int> modelInputChannels{3, 3};
  std::atomic<bool> faceSizeMeasured{false};

  // ---- Product identity and layer parameters ----
  ProductDescriptor productDescriptor;
  std::atomic<float> effectStrength{1.0f};
  float defaultEffectStrength = 1.0f;
  float effectStrengthMaximum = 100.0f;
  std::atomic<float> secondaryAmount{1.0f};
  std::atomic<bool> layerMaskEnabled{false};
  std::atomic<bool> auxOptionFlag{false};
  std::atomic<int> portraitScaleOverride{0};
  std::atomic<int> hostIntOption{2};
  bool hasPortraitScaleOptions = true;
  bool stepButtonVisible = true;
  bool layerMaskAvailable = true;
  bool maskToolsAvailable = true;
  int sidePanelWidth = 0;
  bool standalone = false;
  std::array<std::string, 4> portraitScaleTexts{"Automatic human scale detection", "Close-up portrait",
                                                "Half-length portrait", "Full-length portrait"};
  std::array<std::string, 4> modelNodeNames{};
  std::array<std::string, 4> stepNames{};
  std::vector<std::string> requestedRenderChannels;
  HostProgressCallback hostContext;
  // Set by every update step (on the worker or the batch thread), called by
  // the prediction's progress and by the window in every frame.
  GuardedValue<HostProgressCallback> hostProgressCallback;
  std::wstring versionText = L"1.200";

  // ---- Inference ----
  // The bytes of a model resource, or an empty vector (reported) when there
  // is no resource.
  std::vector<std::uint8_t> ReadModelResource(std::span<const std::uint8_t> resource, const std::string& name);

  std::vector<std::string> modelNames;
  std::vector<int> modelResourceIds{resources::kRetouchModel, resources::kFaceSizeModel};
  // One library instance per model name, index-aligned with the names.
  std::vector<std::unique_ptr<CorvaneLibrary>> libraries;
  // Where the inference library is looked for; empty means the program's own
  // folder. Only code sets it (tests point it at their own libraries).
  std::filesystem::path libraryFolder;
  // The system libraries that the initialisation makes sure of.
  PrerequisiteLibraries prerequisiteLibraries;
  std::vector<std::vector<std::uint8_t>> modelBlobs;
  std::vector<std::string> deviceNames;
  // Waits for the device list that LoadInferenceLibraries started, then
  // fills deviceNames, reports a machine without devices and resets a
  // stored device index that names none of them. Once; later calls return
  // at once. On the thread that reads deviceNames and gpuIndex next.
  void AwaitDeviceList();
  int gpuIndex = 0;
  bool useGpu = true;
  int initMode = 0;
  void* moduleInstance = nullptr;
  ObservableFlag modelFlag;
  // The online-services client: made by Init, deleted last by the destructor.
  std::unique_ptr<CloudClient> cloudClient;

  // ---- Errors, messages and actions ----
  // Asks the window for its next frame at once (any thread): whatever
  // changes what it shows outside its own frames calls this.
  void RequestRedraw() { redrawRequests.Request(); }
  RedrawRequests redrawRequests;
  ToastQueue toasts;
  // Messages for the next frame's toast; any thread reports.
  ErrorQueue errorQueue{[this] { RequestRedraw(); }};
  std::atomic<PendingAction> pendingAction{PendingAction::kNone};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> lastSaveSucceeded{false};
  // The pending save and its steps.
  SaveSession saveSession{*this};
  // "Cancel" in the save's progress dialog: the save alone is cancelled
  // (saveSession.CancelByUser), after the frame; the photo stays.
  std::atomic<bool> saveCancelRequested{false};
  // Asked before the hand's unsaved work on the mask is let go.
  DiscardQuestion discardQuestion{*this};
  // The window's close, once the save under way is written and the question
  // answered.
  WindowClose windowClose{*this};
  std::atomic<bool> resolutionChangedRequest{false};
  // "Send photo" of the "Not happy?" dialog (GUI thread): checks the size of
  // the loaded photo, copies it as 8-bit RGB and starts the upload thread,
  // which shows the outcome as a toast and then lowers submissionRunning.
  // True when the thread started (submissionRunning is raised until then);
  // false when nothing was started: a submission still runs (no toast), or
  // the photo is missing, too big or the thread cannot start (error toast).
  // Virtual so that a test can make the thread's start fail.
  virtual bool StartPhotoSubmission();
  // Raised while a photo upload runs; only the upload thread lowers it.
  std::atomic<bool> submissionRunning{false};
  // Ends a running photo upload at once; raised by the destructor before it
  // joins the auxiliary threads.
  TransferAbort submissionAbort;
  std::string notHappyLabel = "Not happy?";
  std::string progressTitle = "Progress";
  bool showCompareButton = true;
  bool showNotHappyButton = true;
  bool showSettingsButton = true;

  // The desktop's file dialog while it is open (GUI thread).
  platform::FileDialog fileDialog;

  // ---- Batch list ----
  BatchQueue batchQueue{&textureReleaseList};
  bool BatchHasEntries() const;
  // A photo is in the editor: one is loaded, or the batch thread, which loads
  // and frees them while it runs, works through its list. The GUI thread asks
  // this instead of looking at the images that the batch thread replaces.
  bool HasImage() const;
  BatchState CurrentBatchState() const { return batchQueue.state; }
  // Adds a file to the batch list (a path already listed is skipped).
  void AddBatchFile(const std::filesystem::path& path);
  // Stops and joins the thread that makes the batch entries' thumbnails and
  // starts a fresh pass over the list. Throws std::system_error when called
  // from that thread or when no thread can be started.
  void StartBatchPreviewThread();
  // Loads the photo of `entry` scaled to `targetHeight` rows, in the
  // monitor's colours, into its thumbnail. False, with loadFailed raised and
  // the loader's message queued, when the file cannot be loaded.
  virtual bool LoadThumbnail(BatchImage& entry, int targetHeight);
  // The strip's thumbnail height at the current UI scale.
  int ThumbnailHeight() const;
  // Starts the batch thread over the listed photos, into the output folder
  // (the "Retouched" folder beside the first photo when none was chosen). A
  // batch thread that has ended is joined first; while one runs nothing
  // happens and the result is false. Throws std::system_error when no thread
  // can be started.
  virtual bool StartBatchThread();
  // Starting over, cancelling, removing an entry, clearing the list.
  BatchControl batchControl{*this};

  // ---- Window and threads ----
  WindowSettings windowSettings;
  int batchStripHeight = 0, bottomBarHeight = 0;
  void* imguiContext = nullptr;
  // Every on-screen size is a base size times this: the desktop's scale (its
  // DPI / 96), unless the window is too small for the layout at that scale
  // (FittedUiScale).
  float uiScale = 1.0f;
  // The band heights of the batch strip and the bottom bar for uiScale.
  void UpdateBandHeights();
  std::vector<ImFont*> fonts;
  // What only the screens keep between frames (ui/screen_state.h; Screens()).
  std::unique_ptr<ScreenState, void (*)(ScreenState*)> screenState{nullptr, nullptr};
  // Textures: the two views of the photo, the icons, and those waiting for
  // the GUI thread to release them. Uploads happen only while a window is
  // open to show them.
  TextureSlot processedTexture;
  TextureSlot unprocessedTexture;
  UiIconSet iconTextures;
  TextureReleaseList textureReleaseList;
  std::atomic<bool> textureUploadsEnabled{false};
  std::mutex imageLock;
  std::thread::id guiThreadId;
  // The one processing worker; replaced and joined only under workerMutex.
  std::thread worker;
  std::mutex workerMutex;
  std::vector<std::thread> auxiliaryThreads;

 protected:
  friend class SaveSession;  // a save of a run's photo lets the network output go early
  // Frees the images the library instances hold (the network output among
  // them).
  void ReleaseLibraryImages();
  // Deallocates every model and destroys the library instances in order.
  void ReleaseLibraries();
  // Starts listing the devices of `library` in the background: the list
  // loads the OpenCL platforms, which the start need not wait for.
  void ListDevices(CorvaneLibrary& library);
  // Puts a made texture into `slot`; nullptr (no memory) is reported as a
  // texture that could not be made.
  void PutTexture(std::unique_ptr<Texture> texture, TextureSlot& slot);

 private:

  // What the device instance answered, asked for in the background.
  struct DeviceList {
    std::int32_t count = 0;
    std::vector<std::string> names;
  };
  std::future<DeviceList> deviceList_;
  // The window PrepareWindow made, waiting for RunWindow (its type is the
  // window code's own).
  std::shared_ptr<void> preparedWindow_;
  void ApplyDeviceList(const DeviceList& list);

  GuardedValue<std::string> statusText_;
  std::atomic<bool> strengthDragged_{false};
  GuardedValue<std::optional<ShownSize>> shownSize_;
  bool photoInTitle_ = false;  // a photo was loaded at the last RetitleWhenPhotoFreed
};

}  // namespace tarsel
