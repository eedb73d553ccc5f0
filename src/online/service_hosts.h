// The maker's hosts, pages and support address. The built-in values come from
// the build's configuration (cmake/OnlineServices.cmake); the environment
// overrides the three hosts and adds a certificate authority, for tests and
// private deployments.
#pragma once

#include <string>
#include <string_view>

namespace tarsel {

// The host ("host" or "host:port") of the endpoint-discovery service:
// TARSEL_API_HOST, else the built-in one.
std::string ApiHost();
// The host of the maker's web site, whose pages are the default service
// endpoints: TARSEL_SITE_HOST, else the built-in one.
std::string SiteHost();
// The host of the photo-submission service: TARSEL_PRODUCT_HOST, else the
// built-in one.
std::string ProductHost();

// "https://" followed by `host` and `path` (which starts with "/").
std::string HttpsUrl(std::string_view host, std::string_view path);

// An extra certificate authority file that requests trust besides the
// system's (TARSEL_CA_FILE); empty when none is set.
std::string ExtraCertificateAuthorityFile();

// The maker's support e-mail address.
std::string SupportEmailAddress();
// The maker's video-tutorials page.
std::string TutorialsPageUrl();
// The maker's end-user licence agreement page.
std::string LicensePageUrl();

// An override of a host must be a plain host name, an IPv4 address or a
// bracketed IPv6 address, optionally followed by ":port"; anything else
// (a path, a query, a user name) could steer the request elsewhere.
bool IsUsableHostOverride(std::string_view host);

// True for a host under the reserved top-level domain ".invalid" (with or
// without a port or a final dot): such a name cannot resolve, so the program
// never contacts it.
bool IsNeverContactedHost(std::string_view host);

}  // namespace tarsel
