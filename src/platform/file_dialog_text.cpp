/*
 * Builds zenity's file-selection command line from a request and splits the answer it prints back
 * into paths. FileDialogArguments uses FilterArgument, which uses AnyCasePattern for each
 * extension. SplitDialogAnswer reads the newline-separated output that the --separator chosen
 * there produces.
 */
#include "platform/file_dialog_text.h"

#include <cctype>

namespace tarsel::platform {

std::string AnyCasePattern(std::string_view extension) {
  std::string pattern = "*";
  for (const char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII letters get a bracket pair, so ".jpg" becomes "*.[jJ][pP][gG]" while the dot and
    // digits pass through as they are.
    if (std::isalpha(byte) && byte < 0x80) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string FilterArgument(const std::string& name, const std::vector<std::string>& extensions) {
  std::string shown, patterns;
  for (const std::string& extension : extensions) {
    // For ".jpg" and ".png" the shown text becomes "*.jpg; *.png" and the patterns "*.[jJ][pP][gG]
    // *.[pP][nN][gG]", joined by a space.
    shown += (shown.empty() ? "*" : "; *") + extension;
    if (!patterns.empty()) patterns += ' ';
    patterns += AnyCasePattern(extension);
  }
  return name + " (" + shown + ") | " + patterns;
}

std::vector<std::string> FileDialogArguments(const FileDialogRequest& request) {
  std::vector<std::string> args{"zenity", "--file-selection"};
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  if (request.save) {
    args.push_back("--save");
    if (!request.proposedPath.empty()) args.push_back("--filename=" + request.proposedPath);
  } else {
    // A line end cannot be typed into a file name in the dialog, unlike the
    // default separator "|".
    args.push_back("--multiple");
    args.push_back("--separator=\n");
  }
  if (!request.extensions.empty()) args.push_back("--file-filter=" + FilterArgument(request.filterName, request.extensions));
  if (request.parentWindow != 0) {
    args.push_back("--attach=" + std::to_string(request.parentWindow));
    args.push_back("--modal");
  }
  return args;
}

std::vector<std::string> SplitDialogAnswer(std::string_view answer) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < answer.size()) {
    std::size_t end = answer.find('\n', start);
    if (end == std::string_view::npos) end = answer.size();
    // Two newlines in a row, or a trailing one, give an empty piece, which is skipped; start then
    // moves past that newline.
    if (end > start) paths.emplace_back(answer.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace tarsel::platform
