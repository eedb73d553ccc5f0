#include "app/application.h"

#include <chrono>
#include <exception>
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
      if (engine.LoadImageFile(args[i])) return true;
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

}  // namespace

int RunApplicationWith(PhotoEngine* engine, const std::vector<std::string>& args, Console& console) {
  engine->Init(3);
  // The resources live in the executable itself; there is no module to name.
  engine->moduleInstance = nullptr;

  if (!engine->LoadInferenceLibraries(engine->moduleInstance, nullptr, 3)) {
    const auto error = engine->errorQueue.Peek();
    if (!error.text.empty()) MessageBoxUtf8(error.text, error.title);
    return kExitInferenceUnavailable;
  }

  CommandLineOptions options;
  if (ParseCommandLine(args, options, console) == 1) {
    // Ending with the engine still there, the run does not leave the device
    // listing to the process's exit.
    engine->AwaitDeviceList();
    return kExitCommandLineRefused;
  }

  if (!options.interfaceMode) {
    // Stopped by a signal, the run leaves no half-written file behind and
    // ends as the shell expects of a process that the signal ended.
    const platform::TerminationEndsRunScope terminationEndsRun;
    const int exitCode = RunCommandLineMode(*engine, options, console);
    // Done already unless the run ended early; then, as above, the process's
    // exit is not left the device listing.
    engine->AwaitDeviceList();
    if (exitCode == kExitOk || exitCode == kExitPhotoFailed) engine->DestroyAndDelete(1);
    return exitCode;
  }

  if (!options.argumentsHandled && LoadFirstPhotoWhileWindowIsMade(*engine, args)) {
    options.argumentsHandled = true;
    options.interfaceMode = true;
  }
  if (!options.argumentsHandled) {
    engine->DiscardPreparedWindow();
    console.out << "Image file not found!\nArguments:\n";
    for (std::size_t i = 1; i < args.size(); ++i) console.out << i << " - " << args[i] << "\n";
    console.out.flush();
    // Why the photo did not open (missing, unreadable, damaged) is the
    // loader's to tell; a script learns it failed from the exit code.
    engine->AwaitDeviceList();
    const auto error = engine->errorQueue.Take();
    if (!error.text.empty()) MessageBoxUtf8(error.text, error.title);
    return kExitPhotoFailed;
  }

  const int exitCode = RunInterface(*engine);
  engine->DestroyAndDelete(1);
  return exitCode;
}

int RunApplication(const std::vector<std::string>& args) {
  try {
    return RunApplicationWith(new PhotoCreator(true), args, StandardConsole());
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
