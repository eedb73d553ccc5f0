// Problems that every reader and writer of a file runs into again (a settings
// folder that takes no file, a path that cannot be looked at) are told once
// per start, not once per value read or written.
#pragma once

#include <string>
#include <system_error>

namespace tarsel::platform {

// True the first time this process meets `reason` for `subject` (a file or
// folder name), false every time after; the same reason counts as one
// whichever category carries its code. Any thread may call it.
bool FirstTimeMet(const std::string& subject, const std::error_code& reason);

}  // namespace tarsel::platform
