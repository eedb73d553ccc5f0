#include "online/https_request.h"

#include "online/service_hosts.h"

namespace tarsel {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Part `part` of `url`, or "" when the URL cannot be parsed or lacks it.
std::string UrlPart(const std::string& url, CURLUPart part) {
  std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  char* value = nullptr;
  if (curl_url_get(parsed.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string text = value;
  curl_free(value);
  return text;
}

}  // namespace

std::string UrlHost(const std::string& url) { return UrlPart(url, CURLUPART_HOST); }

CurlEasyHandle OpenHttpsRequest(const std::string& url) {
  const std::string host = UrlHost(url);
  if (host.empty() || UrlPart(url, CURLUPART_SCHEME) != "https" || IsNeverContactedHost(host)) return nullptr;
  CurlEasyHandle handle(curl_easy_init());
  if (!handle) return nullptr;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Time-outs must not raise signals: requests also run on worker threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The extra authority replaces the library's bundle file; the system's
  // authorities stay trusted through its certificate folder.
  if (const std::string authority = ExtraCertificateAuthorityFile(); !authority.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, authority.c_str());
  return handle;
}

}  // namespace tarsel
