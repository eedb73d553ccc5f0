#include "app/application.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <system_error>

#include "app/command_line.h"
#include "app/command_line_mode.h"
#include "app/exit_codes.h"
#include "engine/photo_creator.h"
#include "platform/log_file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/termination_signals.h"

namespace tarsel {

namespace {

// The inference library's own settings folder, which holds the log switch.
constexpr wchar_t kLibrarySettingsFolder[] = L"CorVane";

void LogIfEnabled(const std::string& message) {
  if (ReadRegistryStringW(kLibrarySettingsFolder, "logging", "0", true, false) == "1") {
    AppendLogLine("corvane.log", message);
  }
}

// Runs the window; exceptions leaving it are shown, and the engine is still
// taken down in order. Returns the exit code: an error that ended the window
// is a failed run, whatever the window had done before.
int RunInterface(PhotoEngine& engine) {
  try {
    LogIfEnabled("Starting interface");
    engine.LoadModels(3, false);
  } catch (...) {
    ShowMessageBox("Lumevo: Exception in loading model", "Lumevo Exception L", 0, 0);
  }
  try {
    // A window that cannot open at all is a failed start, not a normal end.
    if (engine.RunWindow(engine.moduleInstance, nullptr) == kRunWindowUnavailable) return kExitUnexpectedError;
  } catch (const std::runtime_error& error) {
    ShowMessageBox("Lumevo: Runtime error in interface loop", "Lumevo Exception", 0, 0);
    const std::string what = error.what();
    ShowMessageBox(what.empty() ? "Unknown exception" : what, "Lumevo Exception RI", 0, 0);
    return kExitUnexpectedError;
  } catch (...) {
    ShowMessageBox("Lumevo: Unknown Exception in interface loop", "Lumevo Exception U", 0, 0);
    return kExitUnexpectedError;
  }
  return kExitOk;
}

// The first argument that loads as a photo, tried in order on another thread
// while this one makes the window, still hidden: decoding a large photo and
// making the window with its graphics context take about as long each, and
// neither needs the other. False when none loads.
bool LoadFirstPhotoWhileWindowIsMade(PhotoEngine& engine, const std::vector<std::string>& args) {
  auto loadFirst = [&engine, &args] {
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (!engine.LoadImageFile(args[i])) continue;
      // Refused as an open in the window refuses it.
      if (!engine.LoadedPhotoTooSmall(false)) return true;
      engine.FreeImageBuffers(false);
    }
    return false;
  };
  std::future<bool> loaded;
  try {
    loaded = std::async(std::launch::async, loadFirst);
  } catch (const std::system_error&) {
    return loadFirst();  // no thread to spare: one after the other
  }
  engine.PrepareWindow();
  // With the window made, the photo's view gets its GPU texture as soon as
  // the photo's size is known, while the rest of the photo decodes.
  while (loaded.wait_for(std::chrono::milliseconds(2)) == std::future_status::timeout) {
    if (engine.PrepareViewTexture()) break;
  }
  return loaded.get();
}

// Whether an argument names something that is there: a photo that exists
// but was refused is not "not found".
bool AnyNamesAFile(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::error_code error;
    if (std::filesystem::exists(args[i], error)) return true;
  }
  return false;
}

}  // namespace

void EngineDestroyer::operator()(PhotoEngine* engine) const { engine->DestroyAndDelete(1); }

int RunApplicationWith(OwnedEngine engine, const std::vector<std::string>& args, Console& console) {
  engine->Init(3);
  // The resources live in the executable itself; there is no module to name.
  engine->moduleInstance = nullptr;

  if (!engine->LoadInferenceLibraries(engine->moduleInstance, nullptr, 3)) {
    const auto error = engine->errorQueue.Peek();
    if (!error.text.empty()) MessageBoxUtf8(error.text, error.title);
    return kExitInferenceUnavailable;
  }

  CommandLineOptions options;
  if (ParseCommandLine(args, options, console) == 1) return kExitCommandLineRefused;

  if (!options.interfaceMode) {
    return RunCommandLineMode(*engine, options, console);
  }

  if (!options.argumentsHandled && LoadFirstPhotoWhileWindowIsMade(*engine, args)) {
    options.argumentsHandled = true;
    options.interfaceMode = true;
  }
  if (!options.argumentsHandled) {
    engine->DiscardPreparedWindow();
    console.out << (AnyNamesAFile(args) ? "Image file could not be opened!\n" : "Image file not found!\n")
                << "Arguments:\n";
    for (std::size_t i = 1; i < args.size(); ++i) console.out << i << " - " << args[i] << "\n";
    console.out.flush();
    // Why the photo did not open (missing, unreadable, damaged) is the
    // loader's to tell; a script learns it failed from the exit code.
    engine->AwaitDeviceList();
    const auto error = engine->errorQueue.Take();
    if (!error.text.empty()) MessageBoxUtf8(error.text, error.title);
    return kExitPhotoFailed;
  }

  return RunInterface(*engine);
}

int RunApplication(const std::vector<std::string>& args) {
  // Before anything is written (the engine's start writes settings): stopped
  // by a signal, the run leaves no half-written file behind and ends as the
  // shell expects of a process that the signal ended; the window takes the
  // signals as a request to close while it is open. A file that outgrows
  // the size limit fails to save like one on a full disk.
  platform::TakeFileSizeLimitAsWriteError();
  const platform::TerminationEndsRunScope terminationEndsRun;
  try {
    return RunApplicationWith(OwnedEngine(new PhotoCreator(true)), args, StandardConsole());
  } catch (const std::exception& error) {
    // Nothing on the way to the window handles these (a file-system error of
    // the output folder, an allocation failure): say what happened and end.
    ShowMessageBox(std::string("Tarsel could not continue: ") + error.what(), "Lumevo Tarsel Error", 2, 0);
  } catch (...) {
    ShowMessageBox("Tarsel could not continue: unknown error", "Lumevo Tarsel Error", 2, 0);
  }
  return kExitUnexpectedError;
}

}  // namespace tarsel
