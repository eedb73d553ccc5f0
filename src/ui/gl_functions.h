// OpenGL for the program's own drawing calls. The program never links libGL:
// the command line has to run where there is none (a server without a
// display), so the window's OpenGL comes from the function table that the
// ImGui OpenGL3 back end fills when it starts (it loads libGL.so.1 then).
// Every call through here happens after ImGui_ImplOpenGL3_Init succeeded.
#pragma once

// The names and types of OpenGL 3.3; no prototypes, so nothing links to libGL.
#include <GL/glcorearb.h>
// Maps the gl* names onto the back end's table.
#include <backends/imgui_impl_opengl3_loader.h>
