// corvane-devices: writes the machine's OpenCL devices on its standard output
// (see DeviceListText), so that the library learns them without loading the
// platforms' drivers into its own process.
//
// The drivers' caches go into a private temporary folder (DriverCacheFolder),
// the caller's when it names one. Started with kEndWithInputArgument, the
// helper ends, with every process of its group, when its standard input ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "opencl_listing.h"

namespace {

// Ends this process's group once standard input ends, whatever the drivers
// are doing on the main thread: the caches go first.
void EndGroupWhenInputEnds(std::filesystem::path cache) {
  std::thread([cache = std::move(cache)] {
    char buffer[256];
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0 || (got < 0 && errno == EINTR)) continue;
      break;
    }
    corvane::DriverCacheFolder::Remove(cache);
    kill(0, SIGKILL);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  // The CPU driver learns the processor's layout through hwloc, whose CPUID
  // probe moves this thread onto every processor in turn: on a busy machine
  // each move waits for that processor's queue, a third of a second in all,
  // and the list it gives is the same from the kernel's description alone.
  // A choice of the user's own is kept.
  setenv("HWLOC_COMPONENTS", "-x86", 0);
  const bool startedByLibrary = argc > 1 && argv[1] == corvane::kEndWithInputArgument;
  // The caller's folder, which it removes however this process ends; one of
  // this process's own when it gave none (a run by hand).
  std::optional<corvane::DriverCacheFolder> ownCache;
  std::filesystem::path cache;
  if (startedByLibrary && argc > 2 && *argv[2] != '\0') {
    cache = argv[2];
  } else {
    cache = ownCache.emplace().path();
  }
  corvane::KeepDriverCachesIn(cache);
  // Only a helper in a group of its own ends its group: it never takes its
  // caller's with it.
  if (startedByLibrary && getpgrp() == getpid()) EndGroupWhenInputEnds(cache);
  const std::string text = corvane::DeviceListText(corvane::ListDevicesHere());
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
