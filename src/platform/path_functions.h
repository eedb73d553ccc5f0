// Small text functions over paths and file names: splitting a path, taking
// its file name, and the case-folded suffix test and ordering that folder
// listings use. Paths are UTF-8 texts with "/" as the only separator. Case
// folding turns only the letters A-Z into a-z; every other byte (including
// every byte of a multi-byte character) stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tarsel {

char FoldCase(char c);
std::string FoldCase(std::string_view text);

// True when `text` ends with `suffix`, both case-folded; an empty suffix ends
// every text.
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);

// Orders the case-folded bytes of `a` and `b` as unsigned values; a text that
// is a prefix of the other orders first. Texts that differ only in case are
// equivalent (neither orders first).
bool LessIgnoreCase(std::string_view a, std::string_view b);

// LessIgnoreCase, with texts that differ only in case ordered by their exact
// bytes, so that a sort by it has one result whatever order it starts from.
bool LessIgnoreCaseThenExact(std::string_view a, std::string_view b);

struct SplitPathResult {
  std::string folder;  // empty for a bare name; "/" for a name in the root
  std::string name;
  bool operator==(const SplitPathResult&) const = default;
};
// Cuts `path` at its last "/": the folder before it (without the separator,
// except that the root keeps its "/") and the name after it.
SplitPathResult SplitPath(std::string_view path);

// The part of `path` after its last "/"; the whole path when it has none.
std::string FileNameFromPath(std::string_view path);

}  // namespace tarsel
