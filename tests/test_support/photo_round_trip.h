// A photo saved back as it was loaded, the way the save operation saves a
// retouched result: what a copy at strength 0 holds, without the engine.
#pragma once

#include <filesystem>
#include <string>

#include "imagefiles/image_handler.h"

namespace tarsel::test {

// Saves the photo loaded into `handler` as the result to `target`: its
// colours, and its own alpha (opaque where it has none), kept with
// `keepAlpha`. False with `why` when a step fails; `warning` is the write's.
bool SaveLoadedPhoto(ImageHandler& handler, const std::filesystem::path& target, bool keepAlpha, std::string& warning,
                     std::string& why);

}  // namespace tarsel::test
