// Files dropped on the window: several (or any while a batch is listed)
// extend the batch list; a single one is opened as the photo to edit, or,
// when its name ends in ".json", applied as the engine's settings text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarsel {

class PhotoEngine;

// The ending of `path`: what follows its last ".", unless that is its last
// character (then, and without any ".", there is none).
std::string DroppedFileEnding(const std::string& path);

// Handles one drop: every path of it, in the order the desktop gave them.
// Empty paths are skipped. GUI thread.
void OnDropFiles(PhotoEngine& engine, const std::vector<std::filesystem::path>& paths);

}  // namespace tarsel
