// The file that keeps the last discovery answer for a day, so that most starts
// send no request. Its bytes are the answer scrambled with a fixed key; it
// lies in the temporary folder, which other users may share, so it is trusted
// only as a regular file of this user and read with a size cap.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarsel {

// The key of the endpoint cache file; the same key scrambles and unscrambles.
inline constexpr std::string_view kEndpointCacheKey = "plain code to aux routes";

// No discovery answer or cache file is larger; a larger one is refused.
inline constexpr std::size_t kMaxEndpointAnswerBytes = 1 << 20;

// Byte i becomes byte i XOR (i mod 256) XOR key[i mod key length]; applying
// it twice gives the text back. `key` must not be empty.
std::string XorWithKey(std::string_view text, std::string_view key);

// The unscrambled content of the file at `path`; empty (with "Unable to open
// file for reading: " and the path on standard error) when it is missing,
// untrusted, unreadable or larger than the cap.
std::string ReadScrambledTextFile(const std::string& path, std::string_view key);

// Replaces the file's content with `text` scrambled (a crash keeps the old
// file); "Unable to open file for writing: " and the path on standard error
// when that fails.
void WriteScrambledTextFile(const std::string& path, std::string_view text, std::string_view key);

// True when a file modified at `modified` is at most `maxAgeHours` old at
// `now`, the limit included; a modification time in the future counts as
// fresh.
bool IsWithinAge(std::chrono::system_clock::time_point modified, std::chrono::system_clock::time_point now,
                 int maxAgeHours);

// True when a trusted file lies at `path` and is fresh at `now`. A missing or
// untrusted file is not fresh; so is one whose test fails for another reason
// ("Error accessing file: " and the path on standard error), since a request
// is always safe and a stuck start-up is not.
bool IsFileFresh(const std::string& path, int maxAgeHours,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tarsel
