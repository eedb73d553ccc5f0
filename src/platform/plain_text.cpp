#include "platform/plain_text.h"

#include <cerrno>
#include <cstdlib>

namespace tarsel::platform {

std::string Trim(const std::string& text) {
  constexpr const char* kBlanks = " \r\t\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

LeadingInteger ReadLeadingInteger(const std::string& text) {
  // The caller's errno is left as it was: a failed read here is no error of
  // the call the caller checks next.
  const int callersErrno = errno;
  errno = 0;
  const char* begin = text.c_str();
  char* end = nullptr;
  LeadingInteger number;
  number.value = std::strtoll(begin, &end, 10);
  number.found = end != begin;
  number.fits = errno != ERANGE;
  errno = callersErrno;
  return number;
}

std::optional<long long> LeadingIntegerWithin(const std::string& text, long long minimum, long long maximum) {
  const LeadingInteger number = ReadLeadingInteger(text);
  if (!number.found || !number.fits || number.value < minimum || number.value > maximum) return std::nullopt;
  return number.value;
}

}  // namespace tarsel::platform
