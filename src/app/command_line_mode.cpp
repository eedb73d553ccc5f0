#include "app/command_line_mode.h"

#include <map>
#include <set>
#include <string>
#include <system_error>

#include "app/exit_codes.h"
#include "batch/output_names.h"
#include "engine/block_reuse_scope.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace fs = std::filesystem;

namespace {

// Errors the engine queued while working on a photo; without a window they
// would otherwise never be seen.
void PrintQueuedErrors(PhotoEngine& engine, Console& console) {
  const auto error = engine.errorQueue.Take();
  if (error.text.empty()) return;
  PrintError(console, error.title.empty() ? "Error" : error.title, error.text);
}

// Makes the output folder when it is missing. False, with the reason on
// standard error, when there is no folder to write into.
bool EnsureOutputFolder(const OutputTarget& target, Console& console) {
  if (target.folder.empty()) return true;
  const auto refuse = [&](const std::error_code& reason) {
    PrintError(console, kCommandLineError,
               "Error creating output path " + QuotedPath(target.folder) + ": " + reason.message());
    return false;
  };
  // A file or another entry in the folder's place cannot take the results;
  // "File exists" from mkdir would not say so.
  const std::error_code notAFolder = std::make_error_code(std::errc::not_a_directory);
  std::error_code error;
  const fs::file_status status = fs::status(target.folder, error);
  if (fs::is_directory(status)) return true;
  if (fs::exists(status)) return refuse(notAFolder);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    return refuse(error);
  if (fs::create_directory(target.folder, error)) {
    if (!target.defaultFolder)
      console.out << "Output path doesn't exists, creating output path " << target.folder << "\n";
    return true;
  }
  // Not made here without an error: another run made the folder meanwhile.
  if (!error) return true;
  return refuse(error == std::errc::file_exists ? notAFolder : error);
}

// A folder as the file system knows it, so that two spellings of one folder
// ("d1/Retouched", "./d1/Retouched") share the names given in it.
fs::path FolderIdentity(const fs::path& folder) {
  std::error_code error;
  const fs::path identity = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, error), error);
  return error ? folder.lexically_normal() : identity;
}

}  // namespace

OutputTarget DecideOutputTarget(const fs::path& input, const fs::path& outputPath, bool namesFolder) {
  OutputTarget target;
  if (!outputPath.empty() && outputPath.has_filename() && !namesFolder) {
    target.file = outputPath;
    target.folder = outputPath.parent_path();
  } else if (!outputPath.empty()) {
    target.folder = outputPath;
    target.file = outputPath / input.filename();
  } else {
    target.folder = input.parent_path() / "Retouched";
    target.file = target.folder / RetouchedFileName(input);
    target.defaultFolder = true;
  }
  return target;
}

int RunCommandLineMode(PhotoEngine& engine, const CommandLineOptions& options, Console& console) {
  // A folder named without its trailing separator is still that folder.
  std::error_code ignored;
  const bool outputNamesFolder = !options.outputPath.empty() && fs::is_directory(options.outputPath, ignored);
  if (options.inputFiles.size() > 1 && options.outputPath.has_filename() && !outputNamesFolder) {
    PrintError(console, kCommandLineError,
               "Output path " + QuotedPath(options.outputPath) + " names one file, but there are " +
                   std::to_string(options.inputFiles.size()) + " input photos: name a folder instead");
    return kExitCommandLineRefused;
  }
  if (options.outputPath.empty()) PrintError(console, kCommandLineWarning, "Output path is missing");
  engine.displayWanted = false;  // nothing is shown: no display image, no monitor colours
  engine.maskSnapshot.ReadInPlace();  // and nothing paints the mask while a photo is blended
  const BlockReuseScope reuse(engine);
  if (!options.inputFiles.empty() && !engine.LoadModels(3, false)) {
    PrintQueuedErrors(engine, console);
    return kExitInferenceUnavailable;
  }
  int exitCode = kExitOk;
  // In a folder run each photo is loaded while the file of the one before is
  // encoded and written.
  engine.saveSession.writeFilesInBackground = options.inputFiles.size() > 1;
  // Photos of one name from two folders (or one photo named twice) would
  // write one result over the other: the names given so far, by folder.
  std::map<fs::path, std::set<std::string>> givenNames;
  for (const fs::path& input : options.inputFiles) {
    const bool loaded = engine.LoadImageFile(input);
    if (!engine.saveSession.FinishFileWrite()) exitCode = kExitPhotoFailed;
    if (!loaded) {
      PrintError(console, kCommandLineError, "Error loading the image " + QuotedPath(input));
      PrintQueuedErrors(engine, console);
      return kExitPhotoFailed;
    }
    // Told as the window tells it; the run goes on with the next photo.
    if (engine.LoadedPhotoTooSmall(true)) {
      PrintQueuedErrors(engine, console);
      exitCode = kExitPhotoFailed;
      continue;
    }
    PrintQueuedErrors(engine, console);
    OutputTarget target = DecideOutputTarget(input, options.outputPath, outputNamesFolder);
    if (!EnsureOutputFolder(target, console)) {
      return kExitOutputFolderFailed;  // the photo before was written: its file was finished above
    }
    target.file.replace_filename(FreeName(target.file.filename().string(), givenNames[FolderIdentity(target.folder)]));
    engine.SetPortraitScaleMode(options.resolutionClass);
    engine.SetEffectStrength(options.effectDepth);
    engine.SetSecondaryAmount(0.0f);
    if (!engine.SaveOutputFile(target.file, options.masked, true, false, nullptr)) exitCode = kExitPhotoFailed;
    PrintQueuedErrors(engine, console);
  }
  if (!engine.saveSession.FinishFileWrite()) exitCode = kExitPhotoFailed;
  // Asked for at the start, in the background; a machine without devices is
  // told once the photos are done.
  engine.AwaitDeviceList();
  PrintQueuedErrors(engine, console);
  engine.memoryPolicy.LeaveToExit();
  return exitCode;
}

}  // namespace tarsel
