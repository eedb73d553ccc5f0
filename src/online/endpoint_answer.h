// What of a discovery answer the client may use and keep. An answer is taken
// only when it is one JSON object, and of its endpoints only https URLs: an
// error page, a proxy's notice or bytes that merely contain a key must not
// steer the client for a day.
#pragma once

#include <string>
#include <string_view>

#include "online/endpoint_table.h"

namespace tarsel {

// The endpoints that `text` gives: the text values of the table's keys at the
// top level of one JSON object (any JSON spacing and escapes), each kept only
// when it is an https endpoint. A key inside another value names nothing
// here. Every entry is empty when `text` is not one JSON object.
EndpointTable EndpointsFromAnswer(std::string_view text);

// True for an https URL with a host and no blank, control character, quote
// or backslash.
bool IsHttpsEndpoint(std::string_view url);

// The table's non-empty entries as a JSON object under their answer keys, in
// table order: what the cache file keeps of an accepted answer.
std::string EndpointListText(const EndpointTable& table);

}  // namespace tarsel
