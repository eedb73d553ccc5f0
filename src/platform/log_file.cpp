#include "platform/log_file.h"

#include "platform/cache_folder.h"
#include "platform/local_time.h"
#include "platform/private_file.h"
#include "platform/read_only_file.h"

namespace tarsel {

std::string FormatLogLine(const std::tm& localTime, const std::string& message) {
  return std::to_string(localTime.tm_year + 1900) + "-" + std::to_string(localTime.tm_mon + 1) + "-" +
         std::to_string(localTime.tm_mday) + " " + std::to_string(localTime.tm_hour) + ":" +
         std::to_string(localTime.tm_min) + ":" + std::to_string(localTime.tm_sec) + " " + message + "\n";
}

void AppendLogLine(const std::string& fileName, const std::string& message) {
  // A link planted under the log's name is refused all the same, and a FIFO
  // must not block the program.
  const std::filesystem::path folder = platform::GetCacheFolder();
  if (folder.empty()) return;
  if (const auto now = platform::LocalTimeNow())
    platform::AppendToPrivateFile(folder / fileName, FormatLogLine(*now, message));
}

std::string ReadTextFile(const std::filesystem::path& path) {
  // Only a regular file is read: a device or a FIFO dropped as a settings
  // text could deliver bytes without end, or none ever.
  platform::ReadOnlyFile file;
  if (!file.Open(path) || file.Size() > kMaximumTextFileBytes) return {};
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  // A read that broke off midway would hand the caller a truncated text.
  if (!file.ReadAt(0, bytes.data(), bytes.size())) return {};
  return bytes;
}

}  // namespace tarsel
