// The arithmetic of the main window's frame.
#pragma once

namespace tarsel {

// Width of the "##MainWindow" window for a window `windowWidth` wide with a
// client area `clientWidth` wide: the client width plus a share of the frame
// around it, never less than the client width.
float MainWindowWidth(int windowWidth, int clientWidth);

}  // namespace tarsel
