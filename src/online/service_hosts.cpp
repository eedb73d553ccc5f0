/*
 * Resolves the service hosts, each from its environment variable when that holds a usable override
 * and from the configured build value otherwise. HostName splits a host from its port, and both
 * IsUsableHostOverride and IsNeverContactedHost build on it. The certificate authority file is
 * taken from the environment unchecked, and the pages and the support address are fixed build
 * values.
 */
#include "online/service_hosts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "online/service_config.h"

namespace tarsel {

namespace {

// The override in `variable` when it is set and usable, else `builtIn`. An
// unusable override is named on standard error once per call and ignored.
std::string HostFrom(const char* variable, const char* builtIn) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset, so it falls back silently with no warning.
  if (value == nullptr || *value == '\0') return builtIn;
  if (!IsUsableHostOverride(value)) {
    std::fprintf(stderr, "Ignoring %s: not a host or host:port: %s\n", variable, value);
    return builtIn;
  }
  return value;
}

bool IsHostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsPort(std::string_view text) {
  // The five-digit limit is checked before std::stoul, so the conversion cannot overflow or throw;
  // "65536" still fails the range check, and "" fails at once.
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::stoul(std::string(text)) <= 65535;
}

// The host part without its port.
std::string_view HostName(std::string_view host) {
  // A bracketed IPv6 address keeps its brackets, so its inner colons are not taken for a port:
  // "[::1]:8080" gives "[::1]". With no closing bracket, the whole text becomes the name and later
  // fails the ends_with(']') test.
  if (host.starts_with('[')) {
    const std::size_t end = host.find(']');
    return end == std::string_view::npos ? host : host.substr(0, end + 1);
  }
  // With no colon, find gives npos and the whole text is the name; "example.test:443" gives
  // "example.test".
  return host.substr(0, host.find(':'));
}

}  // namespace

std::string ApiHost() { return HostFrom("TARSEL_API_HOST", TARSEL_CONFIGURED_API_HOST); }
std::string SiteHost() { return HostFrom("TARSEL_SITE_HOST", TARSEL_CONFIGURED_SITE_HOST); }
std::string ProductHost() { return HostFrom("TARSEL_PRODUCT_HOST", TARSEL_CONFIGURED_PRODUCT_HOST); }

std::string HttpsUrl(std::string_view host, std::string_view path) {
  return "https://" + std::string(host) + std::string(path);
}

std::string ExtraCertificateAuthorityFile() {
  const char* value = std::getenv("TARSEL_CA_FILE");
  return value ? value : "";
}

std::string SupportEmailAddress() { return TARSEL_CONFIGURED_SUPPORT_EMAIL; }
std::string TutorialsPageUrl() { return TARSEL_CONFIGURED_TUTORIALS_URL; }
std::string LicensePageUrl() { return TARSEL_CONFIGURED_LICENSE_URL; }

bool IsUsableHostOverride(std::string_view host) {
  std::string_view name = HostName(host);
  std::string_view rest = host.substr(name.size());
  // Whatever follows the name must be exactly ':' and a port: "host:" and "a:1:2" both fail,
  // because IsPort rejects "" and ":".
  if (!rest.empty() && (!rest.starts_with(':') || !IsPort(rest.substr(1)))) return false;
  if (name.starts_with('[')) {
    // "[]" is refused here, because its address would be empty.
    if (name.size() < 3 || !name.ends_with(']')) return false;
    const std::string_view address = name.substr(1, name.size() - 2);
    return std::all_of(address.begin(), address.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
  }
  return !name.empty() && name.front() != '-' && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), IsHostNameCharacter);
}

bool IsNeverContactedHost(std::string_view host) {
  std::string name(HostName(host));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only one final dot is dropped, after lower-casing, so "Test.INVALID." matches.
  if (name.ends_with('.')) name.pop_back();
  return name == "invalid" || name.ends_with(".invalid");
}

}  // namespace tarsel
