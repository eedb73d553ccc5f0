// The discovery service's answer is read by a minimal lookup, not a JSON
// parser: the services were built against it, so it must find what it always
// found, quirks included.
#pragma once

#include <string>
#include <string_view>

namespace tarsel {

// The value of `name` in `text`, or `fallback`. The first `"name":` anywhere
// in the text counts (inside other values too); one blank after the colon is
// skipped. A quoted value ends at the next double quote (a backslash does not
// escape it) and has every "\/" turned into "/"; a value that is not closed
// gives `fallback`. A bare value runs to the first "," after it, else to the
// first "}", else to the end, and is kept as it is.
std::string FindJsonValue(std::string_view text, std::string_view name, std::string_view fallback);

}  // namespace tarsel
