// Conversions between the program's UTF-8 texts and wide texts (UTF-32 in a
// wchar_t on this platform). Every conversion stops at the first zero
// character, replaces invalid input by U+FFFD and never throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarsel {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// `text` as Utf8ToWide reads it, back in UTF-8: cut at its first zero
// character, each invalid sequence replaced by U+FFFD. Valid text comes back
// unchanged.
std::string SanitizeUtf8(const std::string& text);

// Converts a zero-terminated UTF-8 text into `out`, whose length then includes
// one terminating zero character (only its zero-terminated contents matter).
// False, with `out` untouched, when there is no text (a null pointer).
bool Utf8ToWideInto(const char* text, std::wstring& out);

// `count` copies of `c`.
std::wstring MakeFilledWideString(std::size_t count, wchar_t c);

// The longest start of `text` of at most `maxBytes` bytes that does not end
// inside a character.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace tarsel
