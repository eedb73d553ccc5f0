// Sets or clears environment variables for the lifetime of the object and
// restores the previous values afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarsel::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // nullopt unsets the variable.
  void Set(const std::string& name, std::optional<std::string> value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tarsel::test
