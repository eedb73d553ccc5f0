// Copies texts into callers' fixed-size buffers.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// Writes `text` into `buffer` of `capacity` bytes, always ending it with a NUL.
// A text that does not fit is cut at the last whole UTF-8 character that does,
// so the caller never gets half a character. Nothing is written when `buffer`
// is null or `capacity` is 0.
void CopyText(std::string_view text, char* buffer, std::size_t capacity);

}  // namespace corvane
