#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/first_time_met.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/stale_temporary_files.h"
#include "platform/whole_file_io.h"

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

void Complain(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// A problem that stays (a folder that takes no file, a path that cannot be
// looked at) meets every reader and writer of the file: one line says it.
void ComplainOnce(const fs::path& file, const std::error_code& reason, const std::string& line) {
  if (FirstTimeMet(file.string(), reason)) Complain(line + ": " + reason.message());
}

// What tells one state of a file from another without reading it: a
// replacement is a new inode, an edit in place changes the size or times.
struct Fingerprint {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const Fingerprint&) const = default;
};

std::int64_t Nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

Fingerprint FingerprintOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

enum class FileState { kMissing, kLoaded, kDamaged, kUnreadable };

// Values are shared with the cache, never copied for a reader: a start reads
// many values, and a file may hold tens of thousands.
using SharedValues = std::shared_ptr<const SettingsValues>;

struct LoadedFile {
  FileState state = FileState::kMissing;
  SharedValues values;                     // kLoaded only
  std::error_code error;                   // kUnreadable only
  std::optional<Fingerprint> fingerprint;  // of what was looked at, when known
  bool fromMemory = false;                 // the same file as last time: nothing was read
};

// The last state seen of each settings file in this process.
class ReadCache {
 public:
  std::optional<LoadedFile> Find(const fs::path& file) {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(file);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }
  void Store(const fs::path& file, const LoadedFile& loaded) {
    std::lock_guard lock(mutex_);
    if (loaded.fingerprint)
      files_[file] = loaded;
    else
      files_.erase(file);
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, LoadedFile> files_;
};

ReadCache& TheReadCache() {
  static ReadCache cache;
  return cache;
}

LoadedFile Damaged(const struct stat& status) {
  LoadedFile loaded;
  loaded.state = FileState::kDamaged;
  loaded.fingerprint = FingerprintOf(status);
  return loaded;
}

LoadedFile Unreadable(std::error_code error, const struct stat* status = nullptr) {
  LoadedFile loaded;
  loaded.state = FileState::kUnreadable;
  loaded.error = error;
  if (status) loaded.fingerprint = FingerprintOf(*status);
  return loaded;
}

// `known` when the file is still the one it describes.
std::optional<LoadedFile> StillKnown(const std::optional<LoadedFile>& known, const struct stat& status) {
  if (!known || known->fingerprint != FingerprintOf(status)) return std::nullopt;
  LoadedFile same = *known;
  same.fromMemory = true;
  return same;
}

bool IsTooLarge(const struct stat& status) { return static_cast<std::uint64_t>(status.st_size) > kMaxSettingsFileBytes; }

// Looks at the file, and reads and parses it only when it is not `known`.
// Nothing that is not a regular file is opened for reading, so a FIFO or a
// device never blocks or floods the reader.
LoadedFile LoadFile(const fs::path& file, const std::optional<LoadedFile>& known) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Unreadable(LastError());
  }
  if (S_ISDIR(status.st_mode)) return Unreadable(std::make_error_code(std::errc::is_a_directory), &status);
  if (auto same = StillKnown(known, status)) return *same;
  if (!S_ISREG(status.st_mode) || IsTooLarge(status)) return Damaged(status);

  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Unreadable(LastError(), &status);
  }
  // The name may have changed hands since it was looked at.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || IsTooLarge(status)) {
    close(fd);
    return Damaged(status);
  }
  std::string text;
  const std::error_code error = ReadWholeFile(fd, text, kMaxSettingsFileBytes);
  close(fd);
  if (error == std::errc::file_too_large) return Damaged(status);
  if (error) return Unreadable(error, &status);
  auto values = ParseSettingsText(text);
  if (!values) return Damaged(status);
  LoadedFile loaded;
  loaded.state = FileState::kLoaded;
  loaded.values = std::make_shared<const SettingsValues>(std::move(*values));
  loaded.fingerprint = FingerprintOf(status);
  return loaded;
}

fs::path LockFileOf(const fs::path& file) { return file.string() + ".lock"; }

// Holds an exclusive lock on the key's lock file for its lifetime; the lock
// file itself stays, as removing it would race with the next locker.
class KeyLock {
 public:
  explicit KeyLock(const fs::path& file) {
    // Never through a link: a link under the lock's name would make a file
    // wherever it points.
    fd_ = open(LockFileOf(file).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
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
// bytes lets the user repair a hand edit instead of losing it, and the next
// start finds no file instead of the same damage.
std::error_code SetAside(const fs::path& file) {
  const std::string aside = file.string() + ".corrupt";
  if (rename(file.c_str(), aside.c_str()) != 0) {
    const std::error_code error = LastError();
    ComplainOnce(file, error, "Cannot set aside damaged settings file " + file.string());
    return error;
  }
  Complain("Settings file " + file.string() + " is damaged; set aside as " + aside + ", defaults apply");
  return {};
}

// Loads `file` for a reader. A damaged file is set aside under the lock (a
// writer may have replaced it meanwhile, so it is looked at again first);
// one that cannot be set aside is remembered, so that it is complained about
// once.
LoadedFile LoadForReading(const fs::path& file) {
  ReadCache& cache = TheReadCache();
  LoadedFile loaded = LoadFile(file, cache.Find(file));
  if (loaded.fromMemory) return loaded;
  // A run killed while it wrote settings left its temporary file here; the
  // first look of a run takes it away, not only a later change of a value.
  RemoveStaleTemporaryFilesOnce(file.parent_path());
  if (loaded.state == FileState::kDamaged) {
    KeyLock lock(file);
    if (lock.error()) {
      ComplainOnce(file, lock.error(), "Settings file " + file.string() + " is damaged and cannot be locked");
      cache.Store(file, loaded);
      return {};
    }
    loaded = LoadFile(file, std::nullopt);
    if (loaded.state == FileState::kDamaged) {
      if (!SetAside(file)) loaded = {};
      cache.Store(file, loaded);
      return {};
    }
  }
  if (loaded.state == FileState::kUnreadable)
    ComplainOnce(file, loaded.error, "Cannot read settings file " + file.string());
  cache.Store(file, loaded);
  return loaded;
}

// Looks at the key again under its lock, lets `change` edit the values and
// writes them back when `change` returns true or the file did not exist.
std::error_code UpdateKey(const std::string& key, const std::function<bool(SettingsValues&)>& change) {
  const fs::path file = SettingsFilePath(key);
  if (file.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return error;
  KeyLock lock(file);
  if (lock.error()) {
    // Something in the lock file's place (a folder) is named as what fails:
    // the caller's line would blame the settings file. Without anything
    // there, the folder that takes no file is the caller's to name.
    struct stat status {};
    if (lstat(LockFileOf(file).c_str(), &status) == 0)
      ComplainOnce(file, lock.error(), "Cannot open the settings lock file " + LockFileOf(file).string());
    return lock.error();
  }

  ReadCache& cache = TheReadCache();
  LoadedFile loaded = LoadFile(file, cache.Find(file));
  if (loaded.state == FileState::kUnreadable) return loaded.error;
  if (loaded.state == FileState::kDamaged) {
    if ((error = SetAside(file))) return error;
    loaded = {};
  }
  SettingsValues values = loaded.values ? *loaded.values : SettingsValues{};
  const bool changed = change(values);
  if (!changed && loaded.state == FileState::kLoaded) return {};
  // Never a file that the next start would refuse to read.
  const auto text = FormatSettingsText(values, kMaxSettingsFileBytes);
  if (!text) return std::make_error_code(std::errc::file_too_large);
  if ((error = WritePrivateFile(file, *text))) return error;
  // Written through: the next reader is served what was just written.
  struct stat status {};
  loaded.state = FileState::kLoaded;
  loaded.values = std::make_shared<const SettingsValues>(std::move(values));
  loaded.fingerprint.reset();
  if (stat(file.c_str(), &status) == 0) loaded.fingerprint = FingerprintOf(status);
  cache.Store(file, loaded);
  return {};
}

}  // namespace

fs::path SettingsFilePath(const std::string& key) {
  const auto folder = SettingsKeyFolder(key);
  if (!folder) return {};
  return GetConfigFolder() / *folder / "settings.json";
}

namespace {

// The values of `key`; none when the key does not exist.
SharedValues KeyValues(const std::string& key) {
  const fs::path file = SettingsFilePath(key);
  if (file.empty()) return nullptr;
  LoadedFile loaded = LoadForReading(file);
  switch (loaded.state) {
    case FileState::kLoaded: return loaded.values;
    // The key is there, its values are not to be had: callers use defaults.
    case FileState::kUnreadable: return std::make_shared<const SettingsValues>();
    default: return nullptr;
  }
}

}  // namespace

std::optional<SettingsValues> ReadSettingsKey(const std::string& key) {
  const SharedValues values = KeyValues(key);
  if (!values) return std::nullopt;
  return *values;
}

bool SettingsKeyExists(const std::string& key) { return KeyValues(key) != nullptr; }

std::optional<std::string> ReadSettingsValue(const std::string& key, const std::string& name) {
  const SharedValues values = KeyValues(key);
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
