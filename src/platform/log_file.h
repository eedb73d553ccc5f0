// The program's log file in the user's cache folder, and a whole-file reader.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace tarsel {

// Appends one line (FormatLogLine, local time now) to `fileName` in the
// user's cache folder (cache_folder.h). The file is created private to the
// user and never through a symbolic link; a line that cannot be written is
// dropped without a word.
void AppendLogLine(const std::string& fileName, const std::string& message);

// "2024-3-5 9:4:7 message\n": date and time without leading zeros.
std::string FormatLogLine(const std::tm& localTime, const std::string& message);

// Far beyond any settings text; a larger file is not read.
inline constexpr std::int64_t kMaximumTextFileBytes = 1024 * 1024;

// The whole file's bytes, unconverted; empty when it cannot be read, is not a
// regular file or is larger than kMaximumTextFileBytes.
std::string ReadTextFile(const std::filesystem::path& path);

}  // namespace tarsel
