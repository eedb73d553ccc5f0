// Reading back a multipart/form-data request that a local server recorded.
#pragma once

#include <string>
#include <vector>

namespace tarsel::test {

struct FormPart {
  std::string name;
  std::string fileName;     // "" for a part without one
  std::string contentType;  // "" for a part without one
  std::string data;
};

// The parts of `body`, in order, split by the boundary that the Content-Type
// of `head` names. Throws std::runtime_error for a body that is not such a
// form.
std::vector<FormPart> ParseMultipartForm(const std::string& head, const std::string& body);

}  // namespace tarsel::test
