#include "online/https_request.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "online/service_hosts.h"
#include "platform/read_only_file.h"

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

// Far beyond any bundle of authorities (the system's whole bundle is about 200 KB).
constexpr std::int64_t kMaxAuthorityFileBytes = 4 << 20;

// The certificates of the extra authority file, read here and handed to the
// HTTP library as bytes: only a regular file is opened, so that a FIFO or a
// device under that name can never hold up a request. None, with one line
// on standard error, when the file cannot be used; the request then trusts
// the system's authorities alone.
std::optional<std::string> ReadExtraCertificateAuthority(const std::string& file) {
  platform::ReadOnlyFile opened;
  std::string reason;
  if (opened.Open(file, &reason)) {
    std::string bytes(static_cast<std::size_t>(opened.Size()), '\0');
    if (opened.Size() > kMaxAuthorityFileBytes)
      reason = "larger than 4 MiB";
    else if (opened.ReadAt(0, bytes.data(), bytes.size()))
      return bytes;
    else
      reason = "cannot be read";
  }
  std::fprintf(stderr, "Ignoring TARSEL_CA_FILE %s: %s\n", file.c_str(), reason.c_str());
  return std::nullopt;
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
  // The system's authorities stay trusted beside the extra one.
  if (const std::string file = ExtraCertificateAuthorityFile(); !file.empty()) {
    if (auto authority = ReadExtraCertificateAuthority(file)) {
      curl_blob blob{authority->data(), authority->size(), CURL_BLOB_COPY};
      curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
  }
  return handle;
}

}  // namespace tarsel
