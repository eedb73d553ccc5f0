/*
 * Converts between UTF-8 and wide text one character at a time: DecodeOne reads a character from
 * UTF-8 and AppendUtf8 writes one, each turning anything invalid into U+FFFD. Utf8ToWide,
 * WideToUtf8 and SanitizeUtf8 stop at the first zero and pair these two, while Utf8Prefix cuts
 * bytes without decoding.
 */
#include "platform/text_conversion.h"

#include <cstdint>
#include <string_view>

namespace tarsel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at `text[i]` and advances `i`. An invalid sequence
// yields U+FFFD for its maximal subpart (the longest prefix that could still
// have begun a valid character), so one bad byte never swallows the good
// characters after it.
char32_t DecodeOne(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;

  int length;
  char32_t code;
  // The second byte's allowed range excludes overlong forms, surrogates and
  // values above U+10FFFF.
  unsigned char secondMin = 0x80, secondMax = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    // Lead bytes C0 and C1 (which only begin overlong forms), F5 to FF and bare continuation bytes
    // 80 to BF start no character, giving one U+FFFD for that byte alone.
    return kReplacement;
  }

  for (int k = 1; k < length; ++k) {
    if (i >= text.size()) return kReplacement;
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool inRange = k == 1 ? (byte >= secondMin && byte <= secondMax) : IsContinuation(byte);
    // i stays on the bad byte, so it starts the next character: E2 82 41 gives U+FFFD for E2 82,
    // then 'A'.
    if (!inRange) return kReplacement;
    // Six payload bits come from each byte: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (byte & 0x3F);
    ++i;
  }
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code >= 0xD800 && code <= 0xDFFF) code = kReplacement;
  // A negative wchar_t from WideToUtf8 arrives here as a value above 0x10FFFF and is replaced.
  if (code > 0x10FFFF) code = kReplacement;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string_view UpToFirstZero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
  const std::string_view input = UpToFirstZero(text);
  std::wstring out;
  // Each byte yields at most one character, so this reserve is never exceeded.
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) out += static_cast<wchar_t>(DecodeOne(input, i));
  return out;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\0') break;
    // wchar_t is signed here; a negative value is no character at all.
    AppendUtf8(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
  }
  return out;
}

std::string SanitizeUtf8(const std::string& text) {
  const std::string_view input = UpToFirstZero(text);
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) AppendUtf8(out, DecodeOne(input, i));
  return out;
}

bool Utf8ToWideInto(const char* text, std::wstring& out) {
  if (text == nullptr) return false;
  const std::wstring converted = Utf8ToWide(text);
  // The string is one element longer than the text, and the extra element stays zero as the
  // terminator.
  out = MakeFilledWideString(converted.size() + 1, L'\0');
  out.replace(0, converted.size(), converted);
  return true;
}

std::wstring MakeFilledWideString(std::size_t count, wchar_t c) { return std::wstring(count, c); }

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

}  // namespace tarsel
