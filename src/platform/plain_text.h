// The program's one rule for each small thing read out of plain text (settings
// values, command-line values, kernel and X resource texts): the blanks around
// a word, and the whole number a text begins with.
#pragma once

#include <optional>
#include <string>

namespace tarsel::platform {

// `text` without blanks, tabs, carriage returns and line feeds at either end.
std::string Trim(const std::string& text);

struct LeadingInteger {
  long long value = 0;  // 0 without a number; beyond 64 bits, the nearest end of that range
  bool found = false;   // the text begins with a number
  bool fits = true;     // the number lies within 64 bits
};

// The base-10 number at the start of `text` the way strtoll reads it: white
// space, an optional sign, then digits up to the first other character
// ("12abc" is 12, "0x10" is 0). The text ends at its first zero character.
LeadingInteger ReadLeadingInteger(const std::string& text);

// The number `text` begins with, only when there is one and it lies within
// minimum..maximum (and within 64 bits).
std::optional<long long> LeadingIntegerWithin(const std::string& text, long long minimum, long long maximum);

}  // namespace tarsel::platform
