/*
 * Derives batch result names. The extension is first swapped through the map. The name is then
 * made unique against a set of case-folded names already given, numbering from " (2)".
 * AssignOutputPaths does this for one list with a fresh set. ExistingResults picks out the outputs
 * of waiting entries that are already present.
 */
#include "batch/output_names.h"

#include <set>
#include <system_error>

#include "platform/path_functions.h"

namespace tarsel {

std::string ReplaceExtensionByMap(const std::string& name, const ExtensionMap& map) {
  const std::size_t dot = name.rfind('.');
  if (name.empty() || map.empty() || dot == std::string::npos) return name;

  // For example, "Photo.JPG" with the map {"jpg": "png"} gives "Photo.png"; with only {"*": "tif"}
  // it gives "Photo.tif".
  const std::string key = FoldCase(std::string_view(name).substr(dot + 1));
  const std::string* replacement = nullptr;
  const std::string* fallback = nullptr;
  // Walking the map in its order, the last key that folds to a match wins.
  for (const auto& [mapKey, value] : map) {
    const std::string folded = FoldCase(mapKey);
    if (folded == key) replacement = &value;
    if (folded == "*") fallback = &value;
  }
  // An exact key beats "*" wherever the two stand in the map's order.
  if (replacement == nullptr) replacement = fallback;
  if (replacement == nullptr) return name;
  return name.substr(0, dot + 1) + *replacement;
}

namespace {

// `name` with " (number)" before its extension (at the end when it has none).
std::string NumberedName(const std::string& name, int number) {
  const std::size_t dot = name.rfind('.');
  // A leading dot marks no extension here. So ".hidden" becomes ".hidden (2)", while "a.b.jpg"
  // becomes "a.b (2).jpg".
  const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, cut) + " (" + std::to_string(number) + ")" + name.substr(cut);
}

}  // namespace

std::string FreeName(const std::string& name, std::set<std::string>& given) {
  std::string chosen = name;
  // insert fails while the folded name is taken. Each try numbers the original name, so it gives
  // "x (3).jpg", not "x (2) (3).jpg".
  for (int number = 2; !given.insert(FoldCase(chosen)).second; ++number) chosen = NumberedName(name, number);
  return chosen;
}

std::string FreeResultName(const std::filesystem::path& photo, const ExtensionMap& map, std::set<std::string>& given) {
  return FreeName(ReplaceExtensionByMap(FileNameFromPath(photo.native()), map), given);
}

std::vector<std::filesystem::path> AssignOutputPaths(const std::vector<std::filesystem::path>& photos,
                                                     const std::filesystem::path& outputFolder,
                                                     const ExtensionMap& map) {
  // A fresh set makes the names unique only among these photos, regardless of earlier lists.
  std::set<std::string> given;  // case-folded
  std::vector<std::filesystem::path> outputs;
  outputs.reserve(photos.size());
  for (const auto& photo : photos) outputs.push_back(outputFolder / FreeResultName(photo, map, given));
  return outputs;
}

std::vector<std::filesystem::path> ExistingResults(const BatchEntries& entries,
                                                   const std::vector<std::filesystem::path>& outputs) {
  std::vector<std::filesystem::path> existing;
  for (std::size_t i = 0; i < entries.size() && i < outputs.size(); ++i) {
    if (entries[i]->state != kEntryWaiting) continue;
    std::error_code error;
    // An error from exists counts as present, so the caller asks rather than overwrites blindly.
    if (std::filesystem::exists(outputs[i], error) || error) existing.push_back(outputs[i]);
  }
  return existing;
}

}  // namespace tarsel
