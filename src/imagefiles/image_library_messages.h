// The messages of the image-file library: the last one, kept for whoever
// needs to say why a FreeImage call (an encoder's, a conversion's) failed.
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

// The message kept last; empty when there has been none since the last
// ClearImageLibraryMessage.
std::string LastImageLibraryMessage();
void ClearImageLibraryMessage();

}  // namespace tarsel
