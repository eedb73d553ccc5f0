#include "app/command_line.h"

#include <algorithm>
#include <system_error>

#include "app/path_functions.h"

namespace tarsel {
namespace fs = std::filesystem;

namespace {

// Leading decimal digits (after blanks and a sign), 0 when there are none;
// saturates instead of overflowing.
long LeadingInteger(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n\r\f\v");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), 1000000L);
  }
  return negative ? -value : value;
}

// Lists the accepted photos of a folder, sorted by name. Sub-folders and
// entries that are not regular files are never photos, whatever their name.
bool CollectFolder(const fs::path& folder, CommandLineOptions& options) {
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
  if (error) return false;
  std::vector<fs::path> found;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    std::error_code statusError;
    if (!it->is_regular_file(statusError)) continue;
    const std::string extension = LowerCaseExtension(it->path());
    if (options.extensionFilterActive && extension != options.extensionFilter) continue;
    if (IsAcceptedImageExtension(extension)) found.push_back(it->path());
  }
  if (error) return false;
  std::sort(found.begin(), found.end());
  options.inputFiles.insert(options.inputFiles.end(), found.begin(), found.end());
  return true;
}

// "-input": a photo, a folder, or a folder pattern "*.ext".
int CollectInput(const std::string& value, CommandLineOptions& options, Console& console) {
  options.inputPath = value;
  const fs::path fileName = options.inputPath.filename();
  const bool isPattern = fileName.stem() == "*";
  if (fileName.has_extension() && !isPattern) {
    if (IsAcceptedImageExtension(LowerCaseExtension(options.inputPath))) {
      options.inputFiles.push_back(options.inputPath);
    }
    return 0;
  }
  if (isPattern) {
    options.extensionFilter = LowerCaseExtension(options.inputPath);
    options.inputPath = options.inputPath.parent_path();
    options.extensionFilterActive = true;
  }
  if (!CollectFolder(options.inputPath, options)) {
    console.out << "Folder " << options.inputPath << " doesn't exist\n";
    console.waitForKey();
    return 1;
  }
  if (options.inputFiles.empty()) {
    console.out << "No files found in the folder\n";
    console.waitForKey();
    return 1;
  }
  return 0;
}

}  // namespace

bool IsAcceptedImageExtension(std::string extension) {
  static const char* const kAccepted[] = {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"};
  return std::any_of(std::begin(kAccepted), std::end(kAccepted), [&](const char* e) { return extension == e; });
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
      if (hasValue && CollectInput(args[++i], options, console) != 0) return 1;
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
      if (hasValue) options.effectDepth = static_cast<float>(std::clamp(LeadingInteger(args[++i]), 0L, 100L)) / 100.0f;
    } else if (is("-highresolution", "-h")) {
      options.argumentsHandled = true;
      if (!hasValue) {
        console.out << "Missing resolution value\n";
        console.waitForKey();
        return 1;
      }
      const std::string& value = args[++i];
      if (value.empty() || value[0] < '0' || value[0] > '3') {
        console.out << "Invalid resolution value: " << value << "\n";
        console.waitForKey();
        return 1;
      }
      options.resolutionClass = value[0] - '0';
    }
  }
  return 0;
}

}  // namespace tarsel
