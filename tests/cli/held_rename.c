// Preloaded into the program by the test of a signal during a save. A rename
// whose source file name starts with TARSEL_TEST_HOLD_RENAME_OF, the step that
// puts a finished temporary file in place, writes one byte to the descriptor
// TARSEL_TEST_HOLD_RENAME_FD and then never returns: the test signals a
// program known to be inside its save, the temporary file written and not yet
// renamed. Every other rename is the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void HoldWhenNamed(const char* from) {
  const char* held = getenv("TARSEL_TEST_HOLD_RENAME_OF");
  const char* slash = strrchr(from, '/');
  const char* name = slash ? slash + 1 : from;
  if (held == NULL || *held == '\0' || strncmp(name, held, strlen(held)) != 0) return;
  const char* told = getenv("TARSEL_TEST_HOLD_RENAME_FD");
  if (told != NULL && write(atoi(told), "h", 1) != 1) abort();
  for (;;) pause();
}

int rename(const char* from, const char* to) {
  static int (*realRename)(const char*, const char*);
  if (realRename == NULL) *(void**)&realRename = dlsym(RTLD_NEXT, "rename");
  HoldWhenNamed(from);
  return realRename(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static int (*realRenameat)(int, const char*, int, const char*);
  if (realRenameat == NULL) *(void**)&realRenameat = dlsym(RTLD_NEXT, "renameat");
  HoldWhenNamed(from);
  return realRenameat(fromFolder, from, toFolder, to);
}
