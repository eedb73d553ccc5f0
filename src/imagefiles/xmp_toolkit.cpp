#include "imagefiles/xmp_toolkit.h"

#include <FreeImage.h>
#include <exempi/xmp.h>

#include <iostream>
#include <mutex>
#include <sstream>

#include "imagefiles/image_library_messages.h"
#include "imagefiles/photo_metadata.h"
#include "imagefiles/xmp_packet_bounds.h"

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

// The toolkit's C interface prints every error it catches (a malformed
// packet, for one) to std::cerr and offers no handler to take them instead.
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
  if (--toolkitUsers > 0) return;
  ForgetLearntXmpNamespaces();
  if (toolkitStarted) {
    xmp_terminate();
    toolkitStarted = false;
  }
}

XmpHandle XmpMetadataOfPacket(const std::string& packet, std::string& problems) {
  problems.clear();
  if (!ToolkitRunning()) return nullptr;
  XmpHandle metadata(xmp_new_empty());
  if (metadata == nullptr || packet.empty()) return metadata;
  if (auto outOfBounds = XmpPacketOutOfBounds(packet)) {
    problems = *outOfBounds;
    return metadata;
  }
  const ToolkitMessages messages;
  const bool parsed = xmp_parse(metadata.get(), packet.data(), packet.size());
  problems = messages.Text();
  if (!parsed) {
    // What a failed parse left behind is not the packet's content.
    metadata.reset(xmp_new_empty());
    if (problems.empty()) problems = "its XMP packet cannot be parsed";
  }
  return metadata;
}

}  // namespace tarsel
