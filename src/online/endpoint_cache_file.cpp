/*
 * Keeps the discovery answer in a scrambled private file and judges the file's age. Reading and
 * writing pass through the same XOR, and failures are only reported on standard error.
 */
#include "online/endpoint_cache_file.h"

#include <cstdio>

#include "platform/private_file.h"

namespace tarsel {

std::string XorWithKey(std::string_view text, std::string_view key) {
  std::string scrambled(text);
  for (std::size_t i = 0; i < scrambled.size(); ++i)
    scrambled[i] = static_cast<char>(scrambled[i] ^ static_cast<char>(i & 0xFF) ^ key[i % key.size()]);
  return scrambled;
}

std::string ReadScrambledTextFile(const std::string& path, std::string_view key) {
  std::string bytes;
  // A true result from ReadPrivateFile counts as failure and gives empty text.
  if (platform::ReadPrivateFile(path, kMaxEndpointAnswerBytes, bytes)) {
    std::fprintf(stderr, "Unable to open file for reading: %s\n", path.c_str());
    return {};
  }
  return XorWithKey(bytes, key);
}

void WriteScrambledTextFile(const std::string& path, std::string_view text, std::string_view key) {
  if (platform::WritePrivateFile(path, XorWithKey(text, key)))
    std::fprintf(stderr, "Unable to open file for writing: %s\n", path.c_str());
}

bool IsWithinAge(std::chrono::system_clock::time_point modified, std::chrono::system_clock::time_point now,
                 int maxAgeHours) {
  // A future modification time gives a negative age, which counts as fresh; with a limit of 24
  // hours, a file 25 hours old is stale.
  return now - modified <= std::chrono::hours(maxAgeHours);
}

bool IsFileFresh(const std::string& path, int maxAgeHours, std::chrono::system_clock::time_point now) {
  const platform::PrivateFileStatus status = platform::StatPrivateFile(path);
  if (status.state == platform::PrivateFileStatus::kUnknown)
    std::fprintf(stderr, "Error accessing file: %s\n", path.c_str());
  // Only a present file counts, and kUnknown is logged and then treated like a missing file.
  return status.state == platform::PrivateFileStatus::kPresent && IsWithinAge(status.modified, now, maxAgeHours);
}

}  // namespace tarsel
