/*
 * Tries to load each required system library. When loading fails, it shows one localized message
 * box with the loader's error code and returns false.
 */
#include "inference/prerequisites.h"

#include "inference/prerequisite_texts.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"

namespace tarsel {

namespace {

// MessageBoxUtf8 takes the body first and the caption second.
void Show(const PrerequisiteMessage& message) { MessageBoxUtf8(message.text, message.caption); }

}  // namespace

bool CheckPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName) {
  const auto openCl = platform::LoadDynamicLibrary(libraries.openCl);
  if (!openCl.handle) {
    Show(OpenClMissingMessage(openCl.errorCode, IsRussianLocale(localeName)));
    return false;
  }
  return true;
}

bool CheckWindowPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName) {
  const auto gl = platform::LoadDynamicLibrary(libraries.gl);
  if (!gl.handle) {
    // The message names the file as configured in `libraries.gl`, not a resolved path.
    Show(GlLibraryMissingMessage(libraries.gl, gl.errorCode, IsRussianLocale(localeName)));
    return false;
  }
  return true;
}

}  // namespace tarsel
