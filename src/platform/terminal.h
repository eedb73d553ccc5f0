// Whether a person is at the other end of the program's standard streams.
#pragma once

namespace tarsel::platform {

// True when standard input is a terminal (not a pipe, a file or nothing).
bool StandardInputIsTerminal();

}  // namespace tarsel::platform
