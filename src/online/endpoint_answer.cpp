/*
 * Filters a discovery answer into an endpoint table and writes an accepted table back as compact
 * JSON. A URL enters the table only through the https test, so the written text needs no escaping.
 */
#include "online/endpoint_answer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "online/https_request.h"

namespace tarsel {

EndpointTable EndpointsFromAnswer(std::string_view text) {
  EndpointTable table;
  nlohmann::json answer;
  try {
    // A parse error gives a discarded value rather than an object, so bad text leaves every entry
    // empty.
    answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const std::bad_alloc&) {
    return table;
  }
  if (!answer.is_object()) return table;
  for (const EndpointEntry& entry : kEndpointEntries) {
    const auto found = answer.find(entry.key);
    if (found == answer.end() || !found->is_string()) continue;
    const std::string& url = found->get_ref<const std::string&>();
    // A rejected URL leaves its entry empty.
    if (IsHttpsEndpoint(url)) table.*entry.url = url;
  }
  return table;
}

bool IsHttpsEndpoint(std::string_view url) {
  const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\';
  });
  return plain && url.starts_with("https://") && !UrlHost(std::string(url)).empty();
}

std::string EndpointListText(const EndpointTable& table) {
  std::string text = "{";
  for (const EndpointEntry& entry : kEndpointEntries) {
    const std::string& url = table.*entry.url;
    if (url.empty()) continue;
    // A comma goes before every entry but the first, and an empty table gives "{}".
    if (text.size() > 1) text += ",";
    // Entries are https endpoints: nothing in them needs escaping.
    text += '"' + std::string(entry.key) + "\":\"" + url + "\"";
  }
  return text + "}";
}

}  // namespace tarsel
