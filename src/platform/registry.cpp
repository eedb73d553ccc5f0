#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/first_time_met.h"
#include "platform/plain_text.h"
#include "platform/settings_store.h"
#include "platform/text_conversion.h"

namespace tarsel {

void LogErrorToStderr(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

std::atomic<ErrorLogger> errorLogger{LogErrorToStderr};

namespace {

// Longest values, in UTF-16 units, that the two forms read.
constexpr std::size_t kNarrowReadLimit = 127;
constexpr std::size_t kWideReadLimit = 255;

void ReportError(const std::string& message) { errorLogger.load()(message); }

std::size_t Utf16Length(const std::string& text) {
  const std::wstring wide = Utf8ToWide(text);
  return wide.size() + std::count_if(wide.begin(), wide.end(), [](wchar_t c) { return c > 0xFFFF; });
}

// Says which file or folder could not be written and why: the store makes
// the folder as part of the write, so whether it is there now tells which
// step failed (a folder there that takes no new file is not a missing one).
// A start writes many values back; one line per file and reason is enough,
// and the store's own line about the same file and reason (it could not be
// read) already says it.
void ReportWriteError(const std::string& folder, const std::error_code& error) {
  const std::filesystem::path file = platform::SettingsFilePath(folder);
  if (!platform::FirstTimeMet(file.empty() ? folder : file.string(), error)) return;
  std::error_code unknown;
  if (file.empty() || !std::filesystem::is_directory(file.parent_path(), unknown)) {
    ReportError("Cannot create the settings folder " + (file.empty() ? folder : file.parent_path().string()) + ": " +
                error.message());
  } else {
    ReportError("Cannot write the settings file " + file.string() + ": " + error.message());
  }
}

// Names and texts are stored and read the way they would pass through wide
// text: cut at the first zero character and with invalid UTF-8 replaced.
bool WriteValue(const std::string& folder, const std::string& name, const std::string& text) {
  const std::error_code error = platform::WriteSettingsValue(folder, SanitizeUtf8(name), SanitizeUtf8(text));
  if (!error) return true;
  ReportWriteError(folder, error);
  return false;
}

std::string ReadString(const std::string& folder, const std::string& name, const std::string& defaultValue,
                       bool createIfMissing, bool writeBackIfEmpty, std::size_t readLimit) {
  const auto stored = platform::ReadSettingsValue(folder, SanitizeUtf8(name));
  // Storing the default below creates a missing folder.
  if (!stored && !createIfMissing && !platform::SettingsKeyExists(folder)) return defaultValue;
  if (!stored || Utf16Length(*stored) > readLimit) {
    WriteValue(folder, name, defaultValue);
    return defaultValue;
  }
  const std::string text = SanitizeUtf8(*stored);
  if (writeBackIfEmpty && text.empty() && !defaultValue.empty()) {
    WriteValue(folder, name, defaultValue);
    return defaultValue;
  }
  return text;
}

int ReadInt(const std::string& folder, const std::string& name, int defaultValue, bool createIfMissing,
            std::size_t readLimit) {
  const std::string text = ReadString(folder, name, std::to_string(defaultValue), createIfMissing, false, readLimit);
  if (text.empty()) return defaultValue;
  if (const auto value = platform::LeadingIntegerWithin(text, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()))
    return static_cast<int>(*value);
  // A hand-edited value that is no number must not stop the program: the
  // default takes its place, in the file too.
  WriteValue(folder, name, std::to_string(defaultValue));
  return defaultValue;
}

}  // namespace

std::string ReadRegistryString(std::string folder, std::string name, std::string defaultValue, bool createIfMissing,
                               bool writeBackIfEmpty) {
  return ReadString(folder, name, defaultValue, createIfMissing, writeBackIfEmpty, kNarrowReadLimit);
}

std::string ReadRegistryStringW(std::wstring folder, std::string name, std::string defaultValue,
                                bool createIfMissing, bool writeBackIfEmpty) {
  return ReadString(WideToUtf8(folder), name, defaultValue, createIfMissing, writeBackIfEmpty, kWideReadLimit);
}

int ReadRegistryInt(std::string folder, std::string name, int defaultValue, bool createIfMissing) {
  return ReadInt(folder, name, defaultValue, createIfMissing, kNarrowReadLimit);
}

int ReadRegistryIntW(std::wstring folder, std::string name, int defaultValue, bool createIfMissing) {
  return ReadInt(WideToUtf8(folder), name, defaultValue, createIfMissing, kWideReadLimit);
}

int ReadRegistryIntClamped(std::wstring folder, std::string name, int defaultValue, int minimum, int maximum) {
  const int value = ReadRegistryIntW(std::move(folder), std::move(name), defaultValue, true);
  return std::min(std::max(value, minimum), maximum);
}

bool WriteRegistryString(std::string folder, std::string name, std::string text) {
  return WriteValue(folder, name, text);
}

bool WriteRegistryStringW(std::wstring folder, std::string name, std::string text) {
  return WriteValue(WideToUtf8(folder), name, text);
}

}  // namespace tarsel
