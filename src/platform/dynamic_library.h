// Shared libraries loaded at run time and looked up by exported name.
#pragma once

#include <string>

namespace tarsel::platform {

using LibraryHandle = void*;

struct LibraryLoadResult {
  LibraryHandle handle = nullptr;  // null when the load failed
  int errorCode = 0;               // the system's error number of a failed load
};

// Loads `nameOrPath` with every symbol resolved at once. A name without "/"
// is searched in the system's library folders; a path is taken as it is.
// A failure also writes the loader's own explanation to standard error.
LibraryLoadResult LoadDynamicLibrary(const std::string& nameOrPath);

// The address of the exported symbol `name`, or null when it is not exported.
void* FindLibrarySymbol(LibraryHandle library, const char* name);

// Gives back one load of `library`; null is ignored.
void UnloadDynamicLibrary(LibraryHandle library);

}  // namespace tarsel::platform
