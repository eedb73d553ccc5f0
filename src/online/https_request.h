// The start of every HTTPS request the program makes, with the rules that no
// caller may loosen: https only, no redirects, the server's certificate and
// host name always verified (against the system's authorities and the extra
// one of TARSEL_CA_FILE), and no contact at all with a host under ".invalid".
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace tarsel {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

// A transfer handle for `url` with the rules above set; the caller adds its
// time-out, body and write callback and performs it. None when the handle
// cannot be made, the URL is not an https URL with a host, or the host is
// never contacted: the request then counts as failed at once.
CurlEasyHandle OpenHttpsRequest(const std::string& url);

// The host of `url` ("" when it cannot be parsed).
std::string UrlHost(const std::string& url);

}  // namespace tarsel
