// corvane-devices: writes the machine's OpenCL devices on its standard output
// (see DeviceListText), so that the library learns them without loading the
// platforms' drivers into its own process.
//
// The drivers' caches go into a private temporary folder that the helper
// removes: listing compiles nothing, yet a driver may leave files in the
// user's cache folder at every start (PoCL an empty one in ~/.cache/pocl).
// Started with kEndWithInputArgument, the helper ends, with every process of
// its group, when its standard input ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "opencl_listing.h"

namespace {

// The temporary folder as the program finds it: TEMP, else TMP, else TMPDIR,
// else /tmp.
std::string TemporaryFolder() {
  for (const char* variable : {"TEMP", "TMP", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// A private folder (mode 0700) for the drivers' caches, named to them before
// any driver loads and removed with the object; none when it cannot be made.
class DriverCacheFolder {
 public:
  DriverCacheFolder() {
    std::string pattern = TemporaryFolder() + "/corvane-devices-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    setenv("POCL_CACHE_DIR", (path_ / "pocl").c_str(), 1);
    setenv("XDG_CACHE_HOME", path_.c_str(), 1);
  }
  ~DriverCacheFolder() { Remove(path_); }
  DriverCacheFolder(const DriverCacheFolder&) = delete;
  DriverCacheFolder& operator=(const DriverCacheFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

  static void Remove(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }

 private:
  std::filesystem::path path_;
};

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
    DriverCacheFolder::Remove(cache);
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
  const DriverCacheFolder cache;
  // Only a helper in a group of its own ends its group: it never takes its
  // caller's with it.
  if (argc > 1 && argv[1] == corvane::kEndWithInputArgument && getpgrp() == getpid())
    EndGroupWhenInputEnds(cache.path());
  const std::string text = corvane::DeviceListText(corvane::ListDevicesHere());
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
