// Endpoint discovery: the day-long cache file, the request to the discovery
// service and the built-in defaults.
#include <curl/curl.h>

#include "online/cloud_client.h"
#include "online/endpoint_answer.h"
#include "online/endpoint_cache_file.h"
#include "online/https_request.h"
#include "online/service_hosts.h"
#include "platform/cache_folder.h"

namespace tarsel {

namespace {

constexpr int kFreshnessHours = 24;
// The whole transfer, name resolution and connection included.
constexpr long kDiscoveryTimeoutMs = 5000;

struct ResponseSink {
  std::string body;
  bool tooLarge = false;
};

// The HTTP library's write callback: collects the answer up to the cap and
// aborts the transfer past it.
std::size_t OnDiscoveryResponseData(char* data, std::size_t size, std::size_t count, void* target) {
  auto* sink = static_cast<ResponseSink*>(target);
  const std::size_t total = size * count;
  if (total > kMaxEndpointAnswerBytes - sink->body.size()) {
    sink->tooLarge = true;
    return 0;
  }
  sink->body.append(data, total);
  return total;
}

}  // namespace

std::string CloudClient::DiscoveryUrl() { return HttpsUrl(ApiHost(), "/getendpoints.php"); }

// In the user's own cache folder, not the temporary folder that other users
// share: another user's file there could be neither trusted nor replaced.
std::string CloudClient::EndpointCachePath() {
  const std::filesystem::path folder = platform::GetCacheFolder();
  return folder.empty() ? std::string() : (folder / "endpoints_cache.txt").string();
}

bool CloudClient::DiscoverEndpoints(bool useCache, std::chrono::system_clock::time_point now) {
  // Without a folder of the user's own (said once) nothing is kept.
  const std::string cachePath = EndpointCachePath();
  const bool keepsCache = !cachePath.empty();
  if (keepsCache && useCache && IsFileFresh(cachePath, kFreshnessHours, now)) {
    const std::string text = ReadScrambledTextFile(cachePath, kEndpointCacheKey);
    if (text.empty()) {
      SetDefaultEndpoints();
      return true;
    }
    if (ApplyEndpointList(text)) return true;
  }

  const std::string body = RequestEndpointList();
  if (ApplyEndpointList(body)) {
    // Only what is used is kept, not the rest of the answer.
    if (keepsCache) WriteScrambledTextFile(cachePath, EndpointListText(endpoints), kEndpointCacheKey);
    return true;
  }
  // Remembered for a day: the next starts use the defaults without waiting.
  SetDefaultEndpoints();
  if (keepsCache) WriteScrambledTextFile(cachePath, "", kEndpointCacheKey);
  return false;
}

std::string CloudClient::RequestEndpointList() {
  const std::string url =
      GetEndpointUrl(kEndpointDiscovery) + "?application=" + applicationQuery + "&deviceid=" + deviceId + "&json=1";
  CurlEasyHandle request = OpenHttpsRequest(url);
  if (!request) return {};
  ResponseSink sink;
  CURL* curl = request.get();
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kDiscoveryTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnDiscoveryResponseData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, productName.c_str());
  // An answer announced as larger than the cap is refused before its body.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxEndpointAnswerBytes));
  // An answer counts only when the whole transfer succeeded with a success
  // status: an error page may carry anything, endpoints included.
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK || sink.tooLarge || status < 200 || status > 299) return {};
  return std::move(sink.body);
}

void CloudClient::SetDefaultEndpoints() {
  const std::string site = SiteHost();
  for (const EndpointEntry& entry : kEndpointEntries) endpoints.*entry.url = HttpsUrl(site, entry.path);
}

bool CloudClient::ApplyEndpointList(std::string_view text) {
  endpoints = EndpointsFromAnswer(text);
  return !endpoints.icon.empty();
}

std::string CloudClient::GetEndpointUrl(int kind) {
  const EndpointEntry* entry = nullptr;
  for (const EndpointEntry& candidate : kEndpointEntries)
    if (candidate.kind == kind) entry = &candidate;
  if (kind != kEndpointDiscovery && entry == nullptr) return {};

  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string url = entry ? endpoints.*entry->url : DiscoveryUrl();
    if (!url.empty()) return url.find("https://") != std::string::npos ? url : "https://" + url;
    DiscoverEndpoints(true);
  }
  return {};
}

}  // namespace tarsel
