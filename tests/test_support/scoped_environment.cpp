/*
 * Saves each variable's previous value before changing it. On destruction, the saved values are
 * replayed in reverse order.
 */
#include "test_support/scoped_environment.h"

#include <cstdlib>

namespace tarsel::test {

namespace {
void Apply(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
}  // namespace

ScopedEnvironment::~ScopedEnvironment() {
  // Reverse order restores the oldest record last. Example: X unset, Set X=a, Set X=b; restoring
  // "a" and then unsetting X leaves X unset.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
}

void ScopedEnvironment::Set(const std::string& name, std::optional<std::string> value) {
  // The value is copied into a string before setenv, which may invalidate the pointer.
  const char* previous = std::getenv(name.c_str());
  saved_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
  Apply(name, value);
}

}  // namespace tarsel::test
