// Start and stop of the image libraries (FreeImage and the XMP toolkit), and
// the parse of a photo's XMP packet.
#pragma once

#include <string>

#include "imagefiles/library_handles.h"

namespace tarsel {

// Starts FreeImage, then the XMP toolkit. A toolkit that cannot start is
// ignored: photos then load without XMP. Called once per engine; calls nest.
void InitializeXmpToolkit();
// Stops FreeImage, then the XMP toolkit; one call per InitializeXmpToolkit.
// The last one also makes the metadata library forget what photos taught it.
void TerminateXmpToolkit();

// The XMP metadata of a photo from its packet as the metadata library read
// it from the file (the toolkit opens no file itself): a metadata object
// holding the packet's properties, empty when there is no packet or when the
// packet is beyond the bounds the toolkit can parse safely, or cannot be
// parsed. None when the toolkit is not running. Why a packet was not read, and what the toolkit
// had to say about it, lands in `problems` instead of standard error; empty
// when there was nothing.
XmpHandle XmpMetadataOfPacket(const std::string& packet, std::string& problems);

}  // namespace tarsel
