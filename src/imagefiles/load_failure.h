#pragma once

#include <string>

namespace tarsel {

// How the photo loaders report a failure: the error flag raised, the message
// replaced, the result false.
inline bool FailLoad(bool& errorFlag, std::string& message, const std::string& text) {
  errorFlag = true;
  message = text;
  return false;
}

// How they report a fault of a photo that still loaded: the error flag
// raised and the text added on a line of its own, after any such fault told
// already (a message left from before without the flag is dropped).
inline void AddLoadWarning(bool& errorFlag, std::string& message, const std::string& text) {
  if (!errorFlag) message.clear();
  if (!message.empty()) message += '\n';
  message += text;
  errorFlag = true;
}

}  // namespace tarsel
