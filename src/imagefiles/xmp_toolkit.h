// Start and stop of the image libraries (FreeImage and the XMP toolkit), and
// the read of a photo's XMP packet.
#pragma once

#include <string>

#include <exempi/xmp.h>

namespace tarsel {

// Starts FreeImage, then the XMP toolkit. A toolkit that cannot start is
// ignored: photos then load without XMP. Called once per engine; calls nest.
void InitializeXmpToolkit();
// Stops FreeImage, then the XMP toolkit; one call per InitializeXmpToolkit.
void TerminateXmpToolkit();

// The XMP metadata of the file at `pathUtf8`: a metadata object holding the
// file's packet, empty when the file has none. None (nullptr) when the
// toolkit is not running or cannot open the file; the caller frees the object
// with xmp_free. What the toolkit had to say about the file (such as a
// damaged IPTC block) lands in `toolkitMessages` instead of standard error;
// empty when it said nothing.
XmpPtr ReadXmpMetadata(const std::string& pathUtf8, std::string& toolkitMessages);

}  // namespace tarsel
