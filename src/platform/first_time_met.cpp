#include "platform/first_time_met.h"

#include <mutex>
#include <set>
#include <utility>

namespace tarsel::platform {

bool FirstTimeMet(const std::string& subject, const std::error_code& reason) {
  static std::mutex mutex;
  // Only problems with a program's few settings files end up here, so it
  // stays small for the life of the process.
  static std::set<std::pair<std::string, std::error_condition>> met;
  std::lock_guard lock(mutex);
  return met.emplace(subject, reason.default_error_condition()).second;
}

}  // namespace tarsel::platform
