/*
 * Asks isatty whether standard input is a terminal; 1 means it is.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tarsel::platform {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace tarsel::platform
