// Preloaded into the program by a test: the folder that
// TARSEL_TEST_FOLDER_MADE_MEANWHILE names is made by "another run" just
// before the program's own mkdir of it, as when two runs make the same new
// output folder at once. Every other mkdir is left as it is.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int mkdir(const char* path, mode_t mode) {
  static int (*realMkdir)(const char*, mode_t);
  if (realMkdir == NULL) *(void**)&realMkdir = dlsym(RTLD_NEXT, "mkdir");
  const char* madeMeanwhile = getenv("TARSEL_TEST_FOLDER_MADE_MEANWHILE");
  if (madeMeanwhile != NULL && strcmp(path, madeMeanwhile) == 0) realMkdir(path, mode);
  return realMkdir(path, mode);
}
