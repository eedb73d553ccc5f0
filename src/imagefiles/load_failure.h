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

}  // namespace tarsel
