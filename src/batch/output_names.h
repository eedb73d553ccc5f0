// Names of a batch's results: the photo's file name with its extension
// replaced through the batch's extension map, in the batch's output folder,
// never the same name for two photos of one batch.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_queue.h"

namespace tarsel {

// `name` with the part after its last "." replaced by the map's value for
// that extension (keys compared case-folded; when two keys fold to the same
// text the later one counts), else by the value of "*". A name without a
// dot, an empty map or an extension that matches no key leaves the name
// unchanged.
std::string ReplaceExtensionByMap(const std::string& name, const ExtensionMap& map);

// `name` when it (compared case-folded, since the folder may live on a file
// system that ignores case) is not among `given`; else " (2)", " (3)", ...
// goes before its extension until the name is free. The name chosen joins
// `given`.
std::string FreeName(const std::string& name, std::set<std::string>& given);

// The name of `photo`'s result: its file name mapped by ReplaceExtensionByMap,
// made free among `given` by FreeName.
std::string FreeResultName(const std::filesystem::path& photo, const ExtensionMap& map, std::set<std::string>& given);

// The result files of `photos`, in order, inside `outputFolder`: each one's
// FreeResultName among the names given to the photos before it.
std::vector<std::filesystem::path> AssignOutputPaths(const std::vector<std::filesystem::path>& photos,
                                                     const std::filesystem::path& outputFolder,
                                                     const ExtensionMap& map);

// The results in `outputs` (entry i's is outputs[i]) that a run would
// write over: those of the waiting entries that exist already. A file whose
// presence cannot be told counts as existing, so that the user is asked.
std::vector<std::filesystem::path> ExistingResults(const BatchEntries& entries,
                                                   const std::vector<std::filesystem::path>& outputs);

}  // namespace tarsel
