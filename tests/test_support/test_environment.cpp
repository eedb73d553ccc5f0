#include "test_support/test_environment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarsel::test {
namespace fs = std::filesystem;

namespace {

// A loopback port that this process keeps bound without listening, so that
// nothing else can listen there while the tests (and their children) run: a
// connection to it is refused at once.
std::string ReserveClosedLoopbackHost() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// Created before main, so that even static initialisers of the code under
// test see the redirected folders.
struct Sandbox {
  fs::path root;
  Sandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarsel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    for (const char* sub : {"config", "data", "cache", "temp", "home"}) fs::create_directories(root / sub);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("TEMP", (root / "temp").c_str(), 1);
    unsetenv("TMP");
    // Message boxes become lines on standard error instead of windows.
    setenv("TARSEL_NO_DIALOGS", "1", 1);
    // Nothing reaches the internet: the maker's hosts point at a closed
    // loopback port (a refused connection, at once) unless a test starts its
    // own server, and local servers are never reached through a proxy.
    const std::string closedHost = ReserveClosedLoopbackHost();
    for (const char* host : {"TARSEL_API_HOST", "TARSEL_SITE_HOST", "TARSEL_PRODUCT_HOST"})
      setenv(host, closedHost.c_str(), 1);
    unsetenv("TARSEL_CA_FILE");
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ShadowDesktopPrograms();
  }
  // The file dialog and the browser opener answer "cancelled" and "done" at
  // once: a test that reaches them by accident never pops a real dialog or
  // browser on a developer's desktop. Tests that look at them put their own
  // stand-ins first (fake_desktop.h).
  void ShadowDesktopPrograms() {
    const fs::path bin = root / "desktop";
    fs::create_directories(bin);
    for (const auto& [name, code] : {std::pair{"zenity", 1}, std::pair{"xdg-open", 0}}) {
      std::ofstream(bin / name) << "#!/bin/sh\nexit " << code << "\n";
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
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

fs::path MakePathOfLength(const fs::path& base, std::size_t length, std::size_t nameLength,
                          const std::string& extension) {
  std::string folder = base.string();
  const std::size_t folderLength = length - nameLength - 1;
  while (folder.size() < folderLength) {
    const std::size_t left = folderLength - folder.size();  // for "/" and a name, as often as needed
    std::size_t part = std::min<std::size_t>(left, 201);
    if (left - part == 1) --part;  // a lone "/" cannot end the folder
    folder += '/' + std::string(part - 1, 'd');
  }
  fs::create_directories(folder);
  return fs::path(folder) / (std::string(nameLength - extension.size(), 'n') + extension);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tarsel::test
