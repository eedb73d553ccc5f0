/*
 * Copies text into fixed-size caller buffers, cut back to a UTF-8 character boundary.
 */
#include "text_copy.h"

#include <cstring>

namespace corvane {

namespace {
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

void CopyText(std::string_view text, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  std::size_t length = text.size();
  if (length >= capacity) {
    // text[length] is the first byte left out; while it continues a character, that character is
    // dropped: "aé" into 3 bytes gives "a".
    length = capacity - 1;
    while (length > 0 && IsContinuationByte(text[length])) --length;
  }
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace corvane
