#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/folders.h"
#include "platform/replacement_file.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

void Complain(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

enum class FileState { kMissing, kLoaded, kCorrupt, kUnreadable };

struct LoadedFile {
  FileState state = FileState::kMissing;
  SettingsValues values;
  std::error_code error;  // kUnreadable only
};

LoadedFile LoadFile(const fs::path& file) {
  LoadedFile loaded;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return loaded;
    loaded.state = FileState::kUnreadable;
    loaded.error = LastError();
    return loaded;
  }
  std::string text;
  const std::error_code error = ReadWholeFile(fd, text);
  close(fd);
  if (error) {
    loaded.state = FileState::kUnreadable;
    loaded.error = error;
    return loaded;
  }
  if (auto values = ParseSettingsText(text)) {
    loaded.state = FileState::kLoaded;
    loaded.values = std::move(*values);
  } else {
    loaded.state = FileState::kCorrupt;
  }
  return loaded;
}

// Holds an exclusive lock on the key's lock file for its lifetime; the lock
// file itself stays, as removing it would race with the next locker.
class KeyLock {
 public:
  explicit KeyLock(const fs::path& file) {
    fd_ = open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = LastError();
      return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = LastError();
      break;
    }
  }
  ~KeyLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  KeyLock(const KeyLock&) = delete;
  KeyLock& operator=(const KeyLock&) = delete;
  const std::error_code& error() const { return error_; }

 private:
  int fd_ = -1;
  std::error_code error_;
};

// Renames a damaged file aside; the caller holds the key's lock. Keeping the
// bytes lets the user repair a hand edit instead of losing it.
std::error_code SetAside(const fs::path& file) {
  const std::string aside = file.string() + ".corrupt";
  if (rename(file.c_str(), aside.c_str()) != 0) {
    const std::error_code error = LastError();
    Complain("Cannot set aside damaged settings file " + file.string() + ": " + error.message());
    return error;
  }
  Complain("Settings file " + file.string() + " is damaged; set aside as " + aside + ", defaults apply");
  return {};
}

// Loads `file` for a reader. A damaged file is set aside under the lock (a
// writer may have replaced it meanwhile, so it is checked again first).
LoadedFile LoadForReading(const fs::path& file) {
  LoadedFile loaded = LoadFile(file);
  if (loaded.state == FileState::kCorrupt) {
    KeyLock lock(file);
    if (lock.error()) {
      Complain("Settings file " + file.string() + " is damaged and cannot be locked: " + lock.error().message());
      return {};
    }
    loaded = LoadFile(file);
    if (loaded.state == FileState::kCorrupt) {
      SetAside(file);
      return {};
    }
  }
  if (loaded.state == FileState::kUnreadable)
    Complain("Cannot read settings file " + file.string() + ": " + loaded.error.message());
  return loaded;
}

// Re-reads the key under its lock, lets `change` edit the values and writes
// them back when `change` returns true or the file did not exist.
std::error_code UpdateKey(const std::string& key, const std::function<bool(SettingsValues&)>& change) {
  const fs::path file = SettingsFilePath(key);
  if (file.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return error;
  KeyLock lock(file);
  if (lock.error()) return lock.error();

  LoadedFile loaded = LoadFile(file);
  if (loaded.state == FileState::kUnreadable) return loaded.error;
  if (loaded.state == FileState::kCorrupt) {
    if ((error = SetAside(file))) return error;
    loaded = {};
  }
  const bool changed = change(loaded.values);
  if (!changed && loaded.state == FileState::kLoaded) return {};
  // The settings are private to the user.
  return ReplaceFileContents(file, FormatSettingsText(loaded.values), 0600);
}

}  // namespace

fs::path SettingsFilePath(const std::string& key) {
  const auto folder = SettingsKeyFolder(key);
  if (!folder) return {};
  return GetConfigFolder() / *folder / "settings.json";
}

std::optional<SettingsValues> ReadSettingsKey(const std::string& key) {
  const fs::path file = SettingsFilePath(key);
  if (file.empty()) return std::nullopt;
  LoadedFile loaded = LoadForReading(file);
  switch (loaded.state) {
    case FileState::kLoaded: return std::move(loaded.values);
    // The key is there, its values are not to be had: callers use defaults.
    case FileState::kUnreadable: return SettingsValues{};
    default: return std::nullopt;
  }
}

bool SettingsKeyExists(const std::string& key) { return ReadSettingsKey(key).has_value(); }

std::optional<std::string> ReadSettingsValue(const std::string& key, const std::string& name) {
  const auto values = ReadSettingsKey(key);
  if (!values) return std::nullopt;
  const auto found = values->find(name);
  if (found == values->end()) return std::nullopt;
  return found->second;
}

std::error_code CreateSettingsKey(const std::string& key) {
  return UpdateKey(key, [](SettingsValues&) { return false; });
}

std::error_code WriteSettingsValue(const std::string& key, const std::string& name, const std::string& value) {
  return UpdateKey(key, [&](SettingsValues& values) {
    auto [slot, inserted] = values.try_emplace(name, value);
    if (inserted) return true;
    if (slot->second == value) return false;
    slot->second = value;
    return true;
  });
}

}  // namespace tarsel::platform
