#include "platform/same_file.h"

#include <system_error>

namespace tarsel::platform {
namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  // A file that does not exist yet is told by its spelled-out place.
  std::error_code firstError, secondError;
  const fs::path first = fs::weakly_canonical(fs::absolute(a, firstError), firstError);
  const fs::path second = fs::weakly_canonical(fs::absolute(b, secondError), secondError);
  return !firstError && !secondError && first == second;
}

}  // namespace tarsel::platform
