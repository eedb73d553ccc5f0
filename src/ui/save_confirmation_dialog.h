// What the "Save confirmation" dialog asks.
#pragma once

#include <filesystem>
#include <string>

namespace tarsel {

// The question of the "Save confirmation": for a batch (`forBatch`) it names
// the batch's output folder, for one photo only the name of the file that
// would be replaced (`proposed`), not its folder.
std::string SaveConfirmationText(bool forBatch, const std::filesystem::path& outputFolder,
                                 const std::filesystem::path& proposed);

}  // namespace tarsel
