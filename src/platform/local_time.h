// The wall-clock time of the user's time zone, for texts that people read.
#pragma once

#include <ctime>
#include <optional>

namespace tarsel::platform {

// Now, broken down in local time; nullopt when the time cannot be had. Any
// thread may call it.
std::optional<std::tm> LocalTimeNow();

}  // namespace tarsel::platform
