// The messages of the prerequisites check, in English and in Russian.
#pragma once

#include <string>

namespace tarsel {

struct PrerequisiteMessage {
  std::string caption;
  std::string text;
};

// True when the language of `localeName` ("ru_RU.UTF-8", "ru-RU", "ru") is
// exactly "ru"; the language is the text before the first "-", "_", "." or "@".
bool IsRussianLocale(const std::string& localeName);

// The box for a missing OpenCL loader.
PrerequisiteMessage OpenClMissingMessage(int code, bool russian);
// The box for a missing OpenGL library `libraryName`.
PrerequisiteMessage GlLibraryMissingMessage(const std::string& libraryName, int code, bool russian);

}  // namespace tarsel
