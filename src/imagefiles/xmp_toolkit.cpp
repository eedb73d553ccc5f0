#include "imagefiles/xmp_toolkit.h"

#include <FreeImage.h>

#include <iostream>
#include <mutex>
#include <sstream>

#include "imagefiles/image_library_messages.h"

namespace tarsel {
namespace {

// How many engines have the toolkit running; reads need at least one.
std::mutex toolkitLock;
int toolkitUsers = 0;
bool toolkitStarted = false;

bool ToolkitRunning() {
  std::lock_guard<std::mutex> guard(toolkitLock);
  return toolkitStarted;
}

// Opens for reading with a format handler, then, when no handler takes the
// file, by scanning it for a packet.
XmpFilePtr OpenForXmpReading(const std::string& path) {
  XmpFilePtr file = xmp_files_new();
  if (file == nullptr) return nullptr;
  if (xmp_files_open(file, path.c_str(), static_cast<XmpOpenFileOptions>(XMP_OPEN_READ | XMP_OPEN_USESMARTHANDLER)) ||
      xmp_files_open(file, path.c_str(), static_cast<XmpOpenFileOptions>(XMP_OPEN_READ | XMP_OPEN_USEPACKETSCANNING)))
    return file;
  xmp_files_free(file);
  return nullptr;
}

// The toolkit's C interface prints every error it catches (a damaged IPTC
// block, for one) to std::cerr and offers no handler to take them instead.
// The program itself never writes to std::cerr, so while one read runs the
// stream's buffer is swapped for a string; reads take turns to keep the
// swaps apart.
class ToolkitMessages {
 public:
  ToolkitMessages() : turn_(readLock_), previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~ToolkitMessages() { std::cerr.rdbuf(previous_); }
  ToolkitMessages(const ToolkitMessages&) = delete;
  ToolkitMessages& operator=(const ToolkitMessages&) = delete;

  // What was printed, one line per message joined by "; ".
  std::string Text() const {
    std::istringstream lines(text_.str());
    std::string joined, line;
    while (std::getline(lines, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      joined += (joined.empty() ? "" : "; ") + line;
    }
    return joined;
  }

 private:
  static inline std::mutex readLock_;
  std::lock_guard<std::mutex> turn_;
  std::ostringstream text_;
  std::streambuf* previous_;
};

}  // namespace

void InitializeXmpToolkit() {
  FreeImage_Initialise(FALSE);
  KeepTiffMessages();
  std::lock_guard<std::mutex> guard(toolkitLock);
  if (toolkitUsers++ == 0) toolkitStarted = xmp_init();
}

void TerminateXmpToolkit() {
  FreeImage_DeInitialise();
  std::lock_guard<std::mutex> guard(toolkitLock);
  if (toolkitUsers == 0) return;
  if (--toolkitUsers == 0 && toolkitStarted) {
    xmp_terminate();
    toolkitStarted = false;
  }
}

XmpPtr ReadXmpMetadata(const std::string& pathUtf8, std::string& toolkitMessages) {
  if (!ToolkitRunning()) return nullptr;
  const ToolkitMessages messages;
  XmpFilePtr file = OpenForXmpReading(pathUtf8);
  XmpPtr metadata = nullptr;
  if (file != nullptr) {
    metadata = xmp_new_empty();
    if (metadata != nullptr) xmp_files_get_xmp(file, metadata);  // false only means the file has no packet
    xmp_files_close(file, XMP_CLOSE_NOOPTION);
    xmp_files_free(file);
  }
  toolkitMessages = messages.Text();
  return metadata;
}

}  // namespace tarsel
