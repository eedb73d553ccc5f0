#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace tarsel::platform {

namespace {

// The error number of a failed load. The system loader does not reliably
// leave one behind, so it is worked out: a path that cannot be examined gives
// that error, an existing file that did not load is no usable library; a bare
// name was not found on the library search path.
int LoadErrorCode(const std::string& nameOrPath, int errorAfterLoad) {
  if (nameOrPath.find('/') == std::string::npos) return errorAfterLoad != 0 ? errorAfterLoad : ENOENT;
  struct stat status {};
  if (::stat(nameOrPath.c_str(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  return errorAfterLoad != 0 && errorAfterLoad != ENOENT ? errorAfterLoad : ENOEXEC;
}

}  // namespace

LibraryLoadResult LoadDynamicLibrary(const std::string& nameOrPath) {
  errno = 0;
  void* handle = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) return {handle, 0};
  const int error = errno;
  const char* explanation = dlerror();
  std::fprintf(stderr, "%s\n", explanation ? explanation : ("cannot load " + nameOrPath).c_str());
  std::fflush(stderr);
  return {nullptr, LoadErrorCode(nameOrPath, error)};
}

void* FindLibrarySymbol(LibraryHandle library, const char* name) {
  if (library == nullptr) return nullptr;
  return dlsym(library, name);
}

void UnloadDynamicLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

}  // namespace tarsel::platform
