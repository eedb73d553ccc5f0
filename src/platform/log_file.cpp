#include "platform/log_file.h"

#include <unistd.h>

#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/read_only_file.h"
#include "platform/whole_file_io.h"

namespace tarsel {

std::string FormatLogLine(const std::tm& localTime, const std::string& message) {
  return std::to_string(localTime.tm_year + 1900) + "-" + std::to_string(localTime.tm_mon + 1) + "-" +
         std::to_string(localTime.tm_mday) + " " + std::to_string(localTime.tm_hour) + ":" +
         std::to_string(localTime.tm_min) + ":" + std::to_string(localTime.tm_sec) + " " + message + "\n";
}

void AppendLogLine(const std::string& fileName, const std::string& message) {
  // The temporary folder may be shared with other users: a link planted under
  // the log's name is refused, and a FIFO must not block the program.
  const int fd = platform::OpenPrivateFileForAppending(platform::GetTempFolder() + fileName);
  if (fd < 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) platform::WriteAllToFile(fd, FormatLogLine(local, message));
  close(fd);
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
