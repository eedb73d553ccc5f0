// Reading a folder, listing its photos in a fixed order, and finding the photo a
// number of places away from the current one (adjacent-photo navigation).
// The folder is read anew on every call; nothing is cached.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/photo_extensions.h"

namespace tarsel {

// The direct entries of a folder by kind, bare names in the order the file
// system gives them. Links count as what they lead to; a link that leads
// nowhere, a FIFO, a device or a socket is another entry. An empty folder
// text reads the working folder.
struct FolderEntries {
  std::vector<std::string> folders;
  std::vector<std::string> regularFiles;
  std::vector<std::string> otherEntries;
  // Why the folder could not be read to its end (missing, no folder, not
  // readable, a loop of links); the lists then hold what was read. Empty when
  // every entry was read.
  std::error_code error;
};
FolderEntries ScanFolder(const std::string& folder);

// The folder's sub-folders, then its files whose names end with one of
// `extensions` (case-folded), each group sorted by LessIgnoreCase (names that
// differ only in case by their exact bytes). An empty folder text lists the
// working folder. A folder that cannot be read gives an empty list.
std::vector<std::string> ListFolderFiles(const std::string& folder, std::span<const std::string_view> extensions);

struct FolderImages {
  std::vector<std::string> names;  // bare names, in ListFolderFiles order
  std::int64_t index = -1;         // of currentName among them; -1 when it is not listed
};
// The files of `folder` that end with one of `extensions`, and where
// `currentName` (exact comparison) stands among them. Sub-folders are never
// listed, whatever their names end with: they cannot be opened as photos.
FolderImages ListFolderImages(const std::string& folder, std::string_view currentName,
                              std::span<const std::string_view> extensions);

// The path of the photo `step` places away from `path` in its folder's
// listing, joined to the folder the way `path` names it. A photo that is not
// in the listing counts as its first place. With `wrap` the steps go round;
// without it a step before the first photo gives an empty text and a step
// past the last gives the first photo. Empty when the folder holds no photo.
std::string FindAdjacentImagePath(const std::string& path, std::span<const std::string_view> extensions, int step,
                                  bool wrap);

}  // namespace tarsel
