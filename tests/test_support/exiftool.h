// ExifTool, run as a child process: an independent reader and writer of
// photo metadata, so that the program's own metadata library is never
// checked against itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarsel::test {

// Runs exiftool with `arguments` (tag assignments such as "-Make=Tarsel")
// on `path`, in place; throws std::runtime_error when it fails.
void WriteTagsWithExifTool(const std::filesystem::path& path, const std::vector<std::string>& arguments);

// The tags (such as "Make", "XMP-dc:Creator") of each file, read as numbers
// where ExifTool would print words: one JSON object per file, in order, each
// keyed by the tag names without their group.
nlohmann::json ReadTagsWithExifTool(const std::vector<std::filesystem::path>& paths,
                                    const std::vector<std::string>& tags);

// A tag that may hold one or several values, as a list.
std::vector<std::string> ValuesOf(const nlohmann::json& tag);

}  // namespace tarsel::test
