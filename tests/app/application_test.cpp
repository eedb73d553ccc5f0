/*
 * Tests RunApplicationWith using a scripted engine that records each start-up step by name. Each
 * test compares the exact order of calls, the exit code, what reached the console streams, and the
 * message boxes caught by a replaced sink. AppRun builds one run: it owns the recorded lists,
 * hands the engine over, and restores the previous message-box sink when it ends. The window tests
 * also check that the window's preparation runs beside the photo loads.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>

#include "app/exit_codes.h"
#include "engine/photo_engine.h"
#include "platform/cache_folder.h"
#include "platform/message_sink.h"
#include "platform/registry.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

// An engine whose start-up steps are scripted and recorded.
class ScriptedEngine : public PhotoEngine {
 public:
  // The call list and the flag belong to the test's AppRun, so they outlive the engine that the
  // run deletes.
  explicit ScriptedEngine(std::vector<std::string>& calls, bool& destroyed) : calls_(calls), destroyed_(destroyed) {}
  // Lets a test see that the run deleted the engine.
  ~ScriptedEngine() override { destroyed_ = true; }

  bool librariesLoad = true;
  // The first photo's load and the window's preparation wait for each other
  // (for at most a few seconds): done one after the other, neither meets the
  // other, and the calls say so.
  bool meetWindow = false;
  bool throwInWindow = false;
  int windowResult = 0;
  std::string loadablePhoto;

  // The comma operator records the call and then returns true; the recorded mode shows that the
  // run asks for mode 3.
  bool Init(int mode) override { return Record("Init " + std::to_string(mode)), true; }
  bool LoadInferenceLibraries(void*, void*, int) override {
    Record("LoadInferenceLibraries");
    if (!librariesLoad) ReportError("Lumevo Tarsel Error", "library missing");
    return librariesLoad;
  }
  bool LoadImageFile(const std::filesystem::path& path) override {
    Record("LoadImageFile " + path.string());
    if (meetWindow) MeetTheOtherSide(loading_);
    // Only the exact path matches; any other load fails with the error the tests look for.
    if (path == loadablePhoto) return true;
    ReportError("Load Image Error", "Cannot load image " + path.string());
    return false;
  }
  bool LoadModels(int, bool) override { return Record("LoadModels"), true; }
  void PrepareWindow() override {
    Record("PrepareWindow");
    if (meetWindow) MeetTheOtherSide(preparing_);
  }
  int RunWindow(void*, SDL_Window*) override {
    Record("RunWindow");
    if (throwInWindow) throw std::runtime_error("device lost");
    return windowResult;
  }
  bool SaveOutputFile(std::filesystem::path path, bool, bool, bool, HostProgressCallback) override {
    Record("Save " + path.filename().string());
    // Reports a successful save the way the engine would, but no file is written.
    lastSaveSucceeded = true;
    return true;
  }

 private:
  // The start loads photos on one thread while it prepares the window on another.
  void Record(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  void MeetTheOtherSide(bool& arrived) {
    std::unique_lock lock(mutex_);
    // Marks this side as arrived, wakes the other side, then waits up to 5 seconds for both. On a
    // time-out a note is recorded, so the expected call list fails with the reason instead of the
    // test hanging.
    arrived = true;
    meeting_.notify_all();
    if (!meeting_.wait_for(lock, std::chrono::seconds(5), [this] { return loading_ && preparing_; }))
      calls_.push_back("Waited in vain for the load and the window's preparation to meet");
  }
  std::mutex mutex_;
  std::condition_variable meeting_;
  bool loading_ = false, preparing_ = false;
  std::vector<std::string>& calls_;
  bool& destroyed_;
};

// Members are built in declaration order: out and err before the console that writes to them, and
// the lists before the engine that refers to them.
struct AppRun {
  std::vector<std::string> calls;
  std::vector<std::string> boxes;
  bool destroyed = false;
  std::ostringstream out, err;
  Console console{out, &err};
  ScriptedEngine* engine = new ScriptedEngine(calls, destroyed);
  // Every message box is recorded as caption|text and answered with 0.
  platform::MessageBoxSink previous = platform::SetMessageBoxSink([this](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.caption + "|" + r.text);
    return 0;
  });
  ~AppRun() { platform::SetMessageBoxSink(previous); }
  // The engine is the run's from here on: it is gone when the run returns.
  int operator()(std::vector<std::string> args) { return RunApplicationWith(OwnedEngine(engine), args, console); }
};

TEST(Application, NoArgumentsRunsTheWindowThenDeletesTheEngine) {
  AppRun run;
  EXPECT_EQ(run({"tarsel"}), kExitOk);
  // Without photo arguments no photo is loaded; the models come after the libraries and before the
  // window.
  EXPECT_EQ(run.calls, (std::vector<std::string>{"Init 3", "LoadInferenceLibraries", "LoadModels", "RunWindow"}));
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, LibraryFailureShowsTheEngineErrorAndEndsWithMinusOne) {
  AppRun run;
  run.engine->librariesLoad = false;
  EXPECT_EQ(run({"tarsel", "-input", "x.jpg"}), kExitInferenceUnavailable);
  // Nothing runs after the failed libraries, and the engine's error reaches a message box.
  EXPECT_EQ(run.calls, (std::vector<std::string>{"Init 3", "LoadInferenceLibraries"}));
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"Lumevo Tarsel Error|library missing"}));
  EXPECT_TRUE(run.destroyed);
}

// The calls without the window's preparation, which runs beside the loads,
// and whether it came after the libraries and before the models.
std::vector<std::string> WithoutPreparation(std::vector<std::string> calls, bool& preparedInTime) {
  const auto at = std::find(calls.begin(), calls.end(), "PrepareWindow");
  // Prepared in time means after the libraries and before the models. The call is then removed,
  // because its place among the loads varies.
  preparedInTime = at != calls.end() && std::find(calls.begin(), at, "LoadInferenceLibraries") != at &&
                   std::find(calls.begin(), at, "LoadModels") == at;
  if (at != calls.end()) calls.erase(at);
  return calls;
}

TEST(Application, FirstPlainArgumentThatLoadsOpensTheWindow) {
  AppRun run;
  run.engine->loadablePhoto = "b.jpg";
  run.engine->meetWindow = true;
  // a.jpg fails, b.jpg opens and c.jpg is never tried. With meetWindow the first load waits for
  // the preparation, so a start that did the two in turn would time out and add its note.
  EXPECT_EQ(run({"tarsel", "a.jpg", "b.jpg", "c.jpg"}), kExitOk);
  bool preparedInTime = false;
  EXPECT_EQ(WithoutPreparation(run.calls, preparedInTime),
            (std::vector<std::string>{"Init 3", "LoadInferenceLibraries", "LoadImageFile a.jpg", "LoadImageFile b.jpg",
                                      "LoadModels", "RunWindow"}));
  EXPECT_TRUE(preparedInTime) << testing::PrintToString(run.calls);
}

TEST(Application, NoPhotoOpensListsTheArgumentsSaysWhyAndFails) {
  AppRun run;
  EXPECT_EQ(run({"tarsel", "-?", "a.jpg"}), kExitPhotoFailed);
  bool preparedInTime = false;
  EXPECT_EQ(WithoutPreparation(run.calls, preparedInTime),
            (std::vector<std::string>{"Init 3", "LoadInferenceLibraries", "LoadImageFile -?", "LoadImageFile a.jpg"}));
  // The arguments are listed from 1 on standard output, and the errors from the loads are joined
  // into one box.
  EXPECT_EQ(run.out.str(), "Image file not found!\nArguments:\n1 - -?\n2 - a.jpg\n");
  // Every argument's reason, in one message.
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"Load Image Error|Cannot load image -?\nCannot load image a.jpg"}));
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, APhotoThatExistsButIsRefusedIsNotCalledNotFound) {
  test::ScratchFolder folder("window-args");
  // The file exists but the engine refuses it, which changes the console message from not found to
  // could not be opened.
  test::WriteFile(folder / "refused.jpg", "not a photo");
  AppRun run;
  const std::string refused = (folder / "refused.jpg").string();
  EXPECT_EQ(run({"tarsel", refused}), kExitPhotoFailed);
  EXPECT_EQ(run.out.str(), "Image file could not be opened!\nArguments:\n1 - " + refused + "\n");
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"Load Image Error|Cannot load image " + refused}));
}

TEST(Application, RefusedCommandLineEndsWithOne) {
  AppRun run;
  EXPECT_EQ(run({"tarsel", "-h", "9"}), kExitCommandLineRefused);
  // The command line is refused after the libraries load; no models are loaded and nothing goes to
  // standard output.
  EXPECT_EQ(run.calls.back(), "LoadInferenceLibraries");
  EXPECT_EQ(run.err.str(), "Command Line Error: Invalid resolution value: 9\n");
  EXPECT_EQ(run.out.str(), "");
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, WindowExceptionIsShownAndEndsTheRunAsAFailure) {
  AppRun run;
  run.engine->throwInWindow = true;
  EXPECT_EQ(run({"tarsel"}), kExitUnexpectedError);
  // An exception from the window gives two boxes, the run's own and one with the exception's text,
  // and the engine is still deleted.
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"Lumevo Exception|Lumevo: Runtime error in interface loop",
                                                 "Lumevo Exception RI|device lost"}));
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, AWindowThatCannotOpenIsAFailedStart) {
  AppRun run;
  run.engine->windowResult = kRunWindowUnavailable;
  // A window that reports it cannot run becomes an unexpected-error exit.
  EXPECT_EQ(run({"tarsel"}), kExitUnexpectedError);
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, CommandLineModeLoadsModelsFirstAndSavesEachPhoto) {
  test::ScratchFolder folder("cli");
  test::WriteTestPhoto(folder / "a.jpg", test::TestPhoto());
  AppRun run;
  run.engine->loadablePhoto = (folder / "a.jpg").string();
  EXPECT_EQ(run({"tarsel", "-input", (folder / "a.jpg").string()}), kExitOk);
  // In this mode the models load before the photo, and the output name comes from the photo's
  // stem.
  EXPECT_EQ(run.calls, (std::vector<std::string>{"Init 3", "LoadInferenceLibraries", "LoadModels",
                                                 "LoadImageFile " + (folder / "a.jpg").string(),
                                                 "Save a_retouched.jpg"}));
  // The scripted save writes nothing, so the run itself makes this folder beside the photo.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Retouched"));
  EXPECT_TRUE(run.destroyed);
}

TEST(Application, CommandLinePhotoThatDoesNotLoadFailsTheRun) {
  test::ScratchFolder folder("cli");
  test::WriteTestPhoto(folder / "a.jpg", test::TestPhoto());
  AppRun run;
  // With no loadable photo set, the load is refused. The warning about the missing output path
  // comes first, and in this mode the engine's error goes to the error stream.
  EXPECT_EQ(run({"tarsel", "-input", (folder / "a.jpg").string()}), kExitPhotoFailed);
  EXPECT_EQ(run.err.str(), "Command Line Warning: Output path is missing\n"
                           "Command Line Error: Error loading the image \"" + (folder / "a.jpg").string() + "\"\n"
                           "Load Image Error: Cannot load image " + (folder / "a.jpg").string() + "\n");
  EXPECT_EQ(run.out.str(), "");
}

}  // namespace
}  // namespace tarsel

namespace tarsel {
namespace {

TEST(Application, LogsStartingInterfaceOnlyWhenLoggingIsExactlyOne) {
  const auto logPath = platform::GetCacheFolder() / "corvane.log";
  // Only the exact text 1 turns logging on; a leading zero or a trailing space does not.
  for (const auto& [value, logged] : {std::pair{"", false}, {"01", false}, {"1 ", false}, {"1", true}}) {
    // The log is removed first so that each check sees only the lines from its own run.
    std::filesystem::remove(logPath);
    // An empty value writes nothing, so the run starts with whatever is already stored.
    if (*value) WriteRegistryStringW(L"CorVane", "logging", value);
    AppRun run;
    EXPECT_EQ(run({"tarsel"}), kExitOk);
    const std::string log = test::ReadFile(logPath);
    EXPECT_EQ(log.find(" Starting interface\n") != std::string::npos, logged) << "'" << value << "' " << log;
    if (!*value) {
      // When nothing was written, the run is expected to leave 0 stored.
      EXPECT_EQ(ReadRegistryStringW(L"CorVane", "logging", "x", false, false), "0");
    }
  }
}

}  // namespace
}  // namespace tarsel
