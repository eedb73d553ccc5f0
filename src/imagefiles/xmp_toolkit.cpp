#include "imagefiles/xmp_toolkit.h"

#include <FreeImage.h>

#include <mutex>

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

XmpPtr ReadXmpMetadata(const std::string& pathUtf8) {
  if (!ToolkitRunning()) return nullptr;
  XmpFilePtr file = OpenForXmpReading(pathUtf8);
  if (file == nullptr) return nullptr;
  XmpPtr metadata = xmp_new_empty();
  if (metadata != nullptr) xmp_files_get_xmp(file, metadata);  // false only means the file has no packet
  xmp_files_close(file, XMP_CLOSE_NOOPTION);
  xmp_files_free(file);
  return metadata;
}

}  // namespace tarsel
