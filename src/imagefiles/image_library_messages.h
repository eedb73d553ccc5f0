// The messages of the image-file library: the last one, kept for whoever
// needs to say why a FreeImage call failed, and those of one encoding.
#pragma once

#include <string>

#include <FreeImage.h>

namespace tarsel {

// FreeImage's output-message handler: keeps a copy of the message. Any thread.
void DLL_CALLCONV OnImageLibraryMessage(FREE_IMAGE_FORMAT format, const char* message);

// Makes OnImageLibraryMessage FreeImage's output-message handler, once per
// process: every FreeImage call after it reports there. Any thread.
void KeepImageLibraryMessages();

// Sends the TIFF codec's warnings and errors to OnImageLibraryMessage
// instead of standard error, where FreeImage leaves them (one line for every
// EXIF tag that a TIFF cannot hold, on each save). The program's own TIFF
// decoder has handlers of its own. Process-wide.
void KeepTiffMessages();

// Collects the messages that the image-file library gives on the thread
// that made it, for as long as it lives: why an encoder failed, say.
// Calls KeepImageLibraryMessages. Collectors nest; the innermost collects.
class ImageLibraryMessageCollector {
 public:
  ImageLibraryMessageCollector();
  ~ImageLibraryMessageCollector();
  ImageLibraryMessageCollector(const ImageLibraryMessageCollector&) = delete;
  ImageLibraryMessageCollector& operator=(const ImageLibraryMessageCollector&) = delete;

  // The messages so far, joined by "; "; empty when there were none.
  const std::string& Text() const { return text_; }
  void Add(const std::string& message);

 private:
  ImageLibraryMessageCollector* outer_;
  std::string text_;
};

// The message kept last; empty when there has been none since the last
// ClearImageLibraryMessage.
std::string LastImageLibraryMessage();
void ClearImageLibraryMessage();

}  // namespace tarsel
