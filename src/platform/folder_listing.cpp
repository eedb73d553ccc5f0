/*
 * Sorts a folder's direct entries by kind, keeps the files whose names end with a listed extension
 * in any case, and sorts both groups. It uses the sorted photo list to step from one photo to
 * another. ScanFolder feeds ScanForEndings, on which ListFolderFiles and ListFolderImages both
 * build. FindAdjacentImagePath splits a path, lists its folder and indexes into that list.
 */
#include "platform/folder_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/path_functions.h"

namespace tarsel {
namespace fs = std::filesystem;

namespace {

bool HasListedEnding(std::string_view name, std::span<const std::string_view> extensions) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view extension) { return EndsWithIgnoreCase(name, extension); });
}

struct FolderScan {
  std::vector<std::string> folders;
  std::vector<std::string> matchedFiles;  // never a folder
};

// Both lists sorted; a folder that cannot be read to its end gives what was
// read of it.
FolderScan ScanForEndings(const std::string& folder, std::span<const std::string_view> extensions) {
  FolderEntries entries = ScanFolder(folder);
  FolderScan scan;
  scan.folders = std::move(entries.folders);
  // Entries of other kinds, such as links that lead nowhere, are matched by name too, so only
  // folders are kept out of the file list.
  for (std::vector<std::string>* files : {&entries.regularFiles, &entries.otherEntries}) {
    for (std::string& name : *files) {
      if (HasListedEnding(name, extensions)) scan.matchedFiles.push_back(std::move(name));
    }
  }
  const auto byName = [](const std::string& a, const std::string& b) { return LessIgnoreCaseThenExact(a, b); };
  std::sort(scan.folders.begin(), scan.folders.end(), byName);
  std::sort(scan.matchedFiles.begin(), scan.matchedFiles.end(), byName);
  return scan;
}

}  // namespace

FolderEntries ScanFolder(const std::string& folder) {
  FolderEntries entries;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  // Once construction or an increment sets error, the loop stops and the names read so far are
  // returned with that error.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code statusError;
    // An entry whose status cannot be read is neither a folder nor a regular file, so it lands in
    // otherEntries; its status error is not kept.
    const fs::file_status status = it->status(statusError);
    if (fs::is_directory(status)) {
      entries.folders.push_back(std::move(name));
    } else if (fs::is_regular_file(status)) {
      entries.regularFiles.push_back(std::move(name));
    } else {
      entries.otherEntries.push_back(std::move(name));
    }
  }
  entries.error = error;
  return entries;
}

std::vector<std::string> ListFolderFiles(const std::string& folder, std::span<const std::string_view> extensions) {
  FolderScan scan = ScanForEndings(folder, extensions);
  std::vector<std::string> names = std::move(scan.folders);
  names.insert(names.end(), std::make_move_iterator(scan.matchedFiles.begin()),
               std::make_move_iterator(scan.matchedFiles.end()));
  return names;
}

FolderImages ListFolderImages(const std::string& folder, std::string_view currentName,
                              std::span<const std::string_view> extensions) {
  FolderImages images;
  images.names = ScanForEndings(folder, extensions).matchedFiles;
  const auto current = std::find(images.names.begin(), images.names.end(), currentName);
  if (current != images.names.end()) images.index = current - images.names.begin();
  return images;
}

std::string FindAdjacentImagePath(const std::string& path, std::span<const std::string_view> extensions, int step,
                                  bool wrap) {
  const SplitPathResult split = SplitPath(path);
  const FolderImages images = ListFolderImages(split.folder, split.name, extensions);
  if (images.names.empty()) return {};

  const auto count = static_cast<std::int64_t>(images.names.size());
  // A name not in the listing has index -1 and counts as place 0: with names a, b, c and step 1,
  // it gives b.
  std::int64_t target = std::max<std::int64_t>(images.index, 0) + step;
  if (wrap) {
    // The C++ remainder keeps its sign, so step -1 from place 0 of 3 gives -1, and adding count
    // turns it into 2, the last photo.
    target %= count;
    if (target < 0) target += count;
  } else if (target < 0) {
    return {};
  } else if (target >= count) {
    // Without wrap, a step past the end goes back to the first photo: step 1 from place 2 of 3
    // gives place 0.
    target = 0;
  }

  std::string prefix = split.folder;
  // The folder is joined as SplitPath gave it, so an empty folder yields a bare name.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix + images.names[static_cast<std::size_t>(target)];
}

}  // namespace tarsel
