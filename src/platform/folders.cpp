#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

fs::path HomeFolder() {
  if (const char* home = NonEmptyVariable("HOME")) return home;
  // Without HOME (a service or a stripped environment) the password database
  // still knows the user's home.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid by the XDG rules and ignored), else the fallback below home.
fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  if (const char* value = NonEmptyVariable(variable); value && value[0] == '/') return value;
  return HomeFolder() / fallbackBelowHome;
}

}  // namespace

std::string GetTempFolder() {
  std::string folder = "/tmp";
  for (const char* variable : {"TEMP", "TMP", "TMPDIR"}) {
    if (const char* value = NonEmptyVariable(variable)) {
      folder = value;
      break;
    }
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

fs::path GetConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path GetDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path GetModuleFolder() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "GetModuleFileName failed, error = %d\n", error.value());
    return {};
  }
  return executable.parent_path();
}

}  // namespace tarsel::platform
