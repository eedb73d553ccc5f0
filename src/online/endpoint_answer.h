// What of a discovery answer the client may use and keep. An answer is taken
// only when it is one JSON object, and of its endpoints only https URLs: an
// error page, a proxy's notice or bytes that merely contain a key must not
// steer the client for a day.
#pragma once

#include <string>
#include <string_view>

#include "online/endpoint_table.h"

namespace tarsel {

// True when `text` is a JSON object (and nothing else).
bool IsJsonObjectText(std::string_view text);

// True for an https URL with a host and no blank, control character, quote
// or backslash.
bool IsHttpsEndpoint(std::string_view url);

// The table's non-empty entries as a JSON object under their answer keys, in
// table order: what the cache file keeps of an accepted answer.
std::string EndpointListText(const EndpointTable& table);

}  // namespace tarsel
