#include "app/command_line.h"

#include <algorithm>
#include <system_error>

#include "imagefiles/photo_probe.h"
#include "platform/folder_listing.h"
#include "platform/path_functions.h"
#include "platform/photo_extensions.h"
#include "platform/plain_text.h"

namespace tarsel {
namespace fs = std::filesystem;

namespace {

// Lists the accepted photos of a folder, sorted by name. Sub-folders and
// entries that are not regular files are never photos, whatever their name.
// The error when the folder cannot be read to its end.
std::error_code CollectFolder(const fs::path& folder, CommandLineOptions& options) {
  FolderEntries entries = ScanFolder(folder.string());
  if (entries.error) return entries.error;
  std::sort(entries.regularFiles.begin(), entries.regularFiles.end());
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  for (const std::string& name : entries.regularFiles) {
    const std::string extension = LowerCaseExtension(name);
    if (options.extensionFilterActive && extension != options.extensionFilter) continue;
    if (IsAcceptedImageExtension(extension)) options.inputFiles.push_back(listed / name);
  }
  return {};
}

// ".jpg, .jpeg, ...": the accepted extensions as a refusal names them.
std::string ExtensionsInWords() {
  std::string words;
  for (const std::string_view extension : kCommandLineExtensions) {
    if (!words.empty()) words += ", ";
    words += extension;
  }
  return words;
}

// Ends parsing with the refusal's message on standard error.
int Refuse(Console& console, const char* title, const std::string& message) {
  PrintError(console, title, message);
  return 1;
}

// A photo named on its own is checked before anything is written: the run
// must not start on a file it cannot take, and must say why.
int CollectFile(CommandLineOptions& options, Console& console) {
  const PhotoProbe probe = ProbePhotoFile(options.inputPath);
  if (!probe.ok) return Refuse(console, kLoadImageError, probe.message);
  // The result is written in the format its extension names, so the input's
  // own extension must name one of them.
  const std::string extension = LowerCaseExtension(options.inputPath);
  if (!IsAcceptedImageExtension(extension))
    return Refuse(console, kLoadImageError,
                  options.inputPath.string() + ": the extension " + options.inputPath.extension().string() +
                      " is not one of " + ExtensionsInWords());
  options.inputFiles.push_back(options.inputPath);
  return 0;
}

// "-input": a photo, a folder, or a folder pattern "*.ext".
int CollectInput(const std::string& value, CommandLineOptions& options, Console& console) {
  options.inputPath = value;
  const fs::path fileName = options.inputPath.filename();
  const bool isPattern = fileName.stem() == "*";
  if (fileName.has_extension() && !isPattern) return CollectFile(options, console);
  if (isPattern) {
    options.extensionFilter = LowerCaseExtension(options.inputPath);
    options.inputPath = options.inputPath.parent_path();
    options.extensionFilterActive = true;
  }
  if (const std::error_code error = CollectFolder(options.inputPath, options)) {
    // A file that is no photo, a folder that may not be read or a loop of
    // links each says so; only a missing one "doesn't exist".
    if (error == std::errc::no_such_file_or_directory)
      return Refuse(console, kCommandLineError, "Folder " + QuotedPath(options.inputPath) + " doesn't exist");
    return Refuse(console, kCommandLineError,
                  "Folder " + QuotedPath(options.inputPath) + " cannot be read: " + error.message());
  }
  if (options.inputFiles.empty()) return Refuse(console, kCommandLineError, "No files found in the folder");
  return 0;
}

}  // namespace

bool IsAcceptedImageExtension(std::string extension) {
  return std::ranges::find(kCommandLineExtensions, extension) != std::end(kCommandLineExtensions);
}

std::string LowerCaseExtension(const fs::path& path) { return FoldCase(path.extension().string()); }

int ParseCommandLine(const std::vector<std::string>& args, CommandLineOptions& options, Console& console) {
  if (args.size() <= 1) {
    options.argumentsHandled = true;
    return 0;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-') continue;
    if (arg == "-?") return 0;
    const bool hasValue = i + 1 < args.size();
    auto is = [&](const char* longForm, const char* shortForm) { return arg == longForm || arg == shortForm; };
    if (is("-input", "-i")) {
      options.argumentsHandled = true;
      options.interfaceMode = false;
      // An empty value is no value: taken as a folder it would be the
      // working folder, whose photos nobody named.
      if (!hasValue || args[i + 1].empty()) return Refuse(console, kCommandLineError, "Missing input value");
      if (CollectInput(args[++i], options, console) != 0) return 1;
    } else if (is("-output", "-o")) {
      options.argumentsHandled = true;
      if (hasValue) options.outputPath = args[++i];
    } else if (is("-masked", "-m")) {
      options.argumentsHandled = true;
      if (hasValue) options.masked = args[++i].starts_with('y');
    } else if (is("-depth", "-d")) {
      options.argumentsHandled = true;
      // A depth is a percentage of the full effect; more than 100 % or less
      // than none has no meaning.
      // A value without digits reads as 0, one beyond any number as the
      // nearest end.
      if (hasValue)
        options.effectDepth =
            static_cast<float>(std::clamp(platform::ReadLeadingInteger(args[++i]).value, 0LL, 100LL)) / 100.0f;
    } else if (is("-highresolution", "-h")) {
      options.argumentsHandled = true;
      if (!hasValue) return Refuse(console, kCommandLineError, "Missing resolution value");
      const std::string& value = args[++i];
      if (value.empty() || value[0] < '0' || value[0] > '3')
        return Refuse(console, kCommandLineError, "Invalid resolution value: " + value);
      options.resolutionClass = value[0] - '0';
    } else {
      // A mistyped option ("-dpeth 30") would else run with what it was
      // meant to change left at its default, and say nothing.
      return Refuse(console, kCommandLineError, "Unknown option: " + arg);
    }
  }
  return 0;
}

}  // namespace tarsel
