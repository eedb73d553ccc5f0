/*
 * Makes and checks the twelve digits that end a temporary file's name. The low 24 bits of a random
 * number give the first six hex digits, and a keyed mix of those gives the last six. A check reads
 * the first six back and remakes all twelve, so a name passes only when its last six match the
 * mix.
 */
#include "platform/temporary_name_digits.h"

namespace tarsel::platform {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kRandomHalf = kTemporaryNameDigits / 2;
// Four bits per digit over six digits sets the low 24 bits, giving 0xFFFFFF.
constexpr std::uint64_t kHalfMask = (std::uint64_t{1} << (4 * kRandomHalf)) - 1;
constexpr std::uint64_t kProgramKey = 0x7461727365c0ffeeULL;

// The derived half: a keyed mix (splitmix64's finaliser) of the random half.
std::uint64_t DerivedHalf(std::uint64_t randomHalf) {
  std::uint64_t mixed = randomHalf ^ kProgramKey;
  mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
  return (mixed ^ (mixed >> 31)) & kHalfMask;
}

void AppendHex(std::string& text, std::uint64_t value, std::size_t digits) {
  // Writes the most significant digit first and keeps leading zeros: value 0xab12 with 6 digits
  // gives "00ab12".
  for (std::size_t i = digits; i-- > 0;) text += kHexDigits[(value >> (4 * i)) & 15];
}

}  // namespace

std::string TemporaryNameDigits(std::uint64_t random) {
  const std::uint64_t randomHalf = random & kHalfMask;
  std::string digits;
  AppendHex(digits, randomHalf, kRandomHalf);
  AppendHex(digits, DerivedHalf(randomHalf), kTemporaryNameDigits - kRandomHalf);
  return digits;
}

bool AreTemporaryNameDigits(std::string_view digits) {
  if (digits.size() != kTemporaryNameDigits || digits.find_first_not_of(kHexDigits) != std::string_view::npos)
    return false;
  std::uint64_t randomHalf = 0;
  for (const char digit : digits.substr(0, kRandomHalf))
    randomHalf = randomHalf << 4 | static_cast<std::uint64_t>(std::string_view(kHexDigits).find(digit));
  return TemporaryNameDigits(randomHalf) == digits;
}

}  // namespace tarsel::platform
