// Loaded into the program (LD_PRELOAD) by the test of a signal during a save.
// A rename whose source file name starts with TARSEL_TEST_HOLD_RENAME_OF, the
// step that puts a finished temporary file in place, writes one byte to the
// descriptor TARSEL_TEST_HOLD_RENAME_FD and then never returns: the test
// signals a program known to be inside its save, the temporary file written
// and not yet renamed. Every other rename is the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int rename(const char* from, const char* to) {
  const char* held = getenv("TARSEL_TEST_HOLD_RENAME_OF");
  const char* slash = strrchr(from, '/');
  const char* name = slash ? slash + 1 : from;
  if (held && *held && strncmp(name, held, strlen(held)) == 0) {
    const char* told = getenv("TARSEL_TEST_HOLD_RENAME_FD");
    if (told && write(atoi(told), "h", 1) != 1) abort();
    for (;;) pause();
  }
  int (*const renameInLibc)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return renameInLibc(from, to);
}
