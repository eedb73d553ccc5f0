/* Preloaded into tarsel by bench/window_start_idle.sh: notes when the window
 * presents frames, without changing the program. Every presented frame
 * rewrites one line in the file named by TARSEL_BENCH_FRAME_LOG:
 *   <wall-clock nanoseconds of the first frame> <frames presented so far>
 * Only benchmarks load it; it is never linked into the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

static void (*realSwap)(SDL_Window*);
static long long firstFrameNs;
static long frames;
static int logFile = -1;

void SDL_GL_SwapWindow(SDL_Window* window) {
  if (realSwap == NULL) *(void**)&realSwap = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (realSwap != NULL) realSwap(window);
  ++frames;
  if (firstFrameNs == 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    firstFrameNs = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    const char* path = getenv("TARSEL_BENCH_FRAME_LOG");
    if (path != NULL) logFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if (logFile < 0) return;
  char line[64];
  /* Fixed width, so that each rewrite covers the last one. */
  const int length = snprintf(line, sizeof line, "%20lld %12ld\n", firstFrameNs, frames);
  if (length > 0 && pwrite(logFile, line, (size_t)length, 0) < 0) {
    close(logFile);
    logFile = -1;
  }
}
