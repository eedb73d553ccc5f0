/*
 * Builds exiftool command lines, runs them through RunChild and turns a nonzero exit code into
 * std::runtime_error. Reads come back as ExifTool's JSON text, parsed into one object per file,
 * and ValuesOf flattens a single tag's value into strings.
 */
#include "test_support/exiftool.h"

#include <stdexcept>

#include "test_support/child_process.h"

namespace tarsel::test {

void WriteTagsWithExifTool(const std::filesystem::path& path, const std::vector<std::string>& arguments) {
  // "-overwrite_original" writes the file in place without keeping a backup; the path goes last,
  // after the caller's tag arguments.
  std::vector<std::string> argv = {"exiftool", "-q", "-m", "-overwrite_original"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(path.string());
  if (RunChild(argv).exitCode != 0) throw std::runtime_error("exiftool could not write " + path.string());
}

nlohmann::json ReadTagsWithExifTool(const std::vector<std::filesystem::path>& paths,
                                    const std::vector<std::string>& tags) {
  // "-j" asks for JSON output and "-n" for numeric values instead of printed words; each tag
  // becomes a "-Tag" argument before the paths.
  std::vector<std::string> argv = {"exiftool", "-q", "-j", "-n", "-m"};
  for (const auto& tag : tags) argv.push_back("-" + tag);
  for (const auto& path : paths) argv.push_back(path.string());
  const ChildResult result = RunChild(argv);
  if (result.exitCode != 0) throw std::runtime_error("exiftool could not read " + paths.front().string());
  // nlohmann::json::parse throws when the output is not valid JSON.
  return nlohmann::json::parse(result.output);
}

std::vector<std::string> ValuesOf(const nlohmann::json& tag) {
  std::vector<std::string> values;
  auto add = [&](const nlohmann::json& value) {
    // Strings are kept as they are; any other value becomes its JSON text, so 3 becomes "3".
    values.push_back(value.is_string() ? value.get<std::string>() : value.dump());
  };
  if (tag.is_array()) {
    for (const auto& value : tag) add(value);
  } else if (!tag.is_null()) {
    add(tag);
  }
  return values;
}

}  // namespace tarsel::test
