#include "test_support/test_environment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarsel::test {
namespace fs = std::filesystem;

namespace {

// Created before main, so that even static initialisers of the code under
// test see the redirected folders.
struct Sandbox {
  fs::path root;
  Sandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarsel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    for (const char* sub : {"config", "data", "temp", "home"}) fs::create_directories(root / sub);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("TEMP", (root / "temp").c_str(), 1);
    unsetenv("TMP");
    // Message boxes become lines on standard error instead of windows.
    setenv("TARSEL_NO_DIALOGS", "1", 1);
  }
  ~Sandbox() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Sandbox& TheSandbox() {
  static Sandbox sandbox;
  return sandbox;
}
const bool kSandboxReady = (TheSandbox(), true);

}  // namespace

const fs::path& ProcessSandbox() { return TheSandbox().root; }

ScratchFolder::ScratchFolder(const std::string& hint) {
  static std::atomic<int> counter{0};
  path_ = ProcessSandbox() / (hint + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path BinaryFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tarsel::test
