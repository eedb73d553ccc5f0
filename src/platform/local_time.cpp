#include "platform/local_time.h"

namespace tarsel::platform {

std::optional<std::tm> LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r: std::localtime shares one result between threads.
  if (localtime_r(&now, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace tarsel::platform
