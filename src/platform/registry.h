// The program's settings: text values under a settings folder such as
// "Lumevo Tarsel", kept by the platform's settings store. Readers fall back to
// their default and store it whenever the stored value is missing or cannot be
// used, so a damaged or hand-edited file never stops the program. Errors are
// only passed to `errorLogger`, never shown to the user, each one once per
// settings file and reason in a run. Any thread may call these functions.
//
// The folder comes in two forms, UTF-8 and wide; the UTF-8 form reads values
// of at most 127 characters (counted in UTF-16 units), the wide form at most
// 255. A longer stored value counts as missing and is replaced by the default.
#pragma once

#include <atomic>
#include <string>

namespace tarsel {

// Writes the message and a line end to standard error.
void LogErrorToStderr(const std::string& message);

using ErrorLogger = void (*)(const std::string& message);
// Receives every settings error; LogErrorToStderr unless replaced.
extern std::atomic<ErrorLogger> errorLogger;

// The stored text of `name`. A missing folder gives the default, after
// creating the folder when createIfMissing is set. A missing or too long value
// gives the default and stores it. An empty stored text gives the default and
// stores it when writeBackIfEmpty is set and the default is not empty.
std::string ReadRegistryString(std::string folder, std::string name, std::string defaultValue, bool createIfMissing,
                               bool writeBackIfEmpty);
std::string ReadRegistryStringW(std::wstring folder, std::string name, std::string defaultValue,
                                bool createIfMissing, bool writeBackIfEmpty);

// The stored text of `name` read as a decimal number the way std::stoi reads
// it ("12abc" is 12). An empty text gives the default; a text without a
// leading number or one outside 32 bits gives the default and stores it.
int ReadRegistryInt(std::string folder, std::string name, int defaultValue, bool createIfMissing);
int ReadRegistryIntW(std::wstring folder, std::string name, int defaultValue, bool createIfMissing);

// ReadRegistryIntW creating the folder, raised to `minimum`, then lowered to
// `maximum`.
int ReadRegistryIntClamped(std::wstring folder, std::string name, int defaultValue, int minimum, int maximum);

// Stores `text` under `name`, creating the folder when needed.
bool WriteRegistryString(std::string folder, std::string name, std::string text);
bool WriteRegistryStringW(std::wstring folder, std::string name, std::string text);

}  // namespace tarsel
