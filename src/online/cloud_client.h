// The program's one client of the maker's web services. The engine creates it
// at initialisation and deletes it last. It holds the identity the services
// see (product name, device id, installation id), the table of service
// endpoints with their discovery, the local cache of the cloud service, a
// buffer for the inference library and one thread slot. Making it starts the
// HTTP library and discovers the endpoints on the calling thread; discovery is
// bounded by its time-out and mostly answered by a day-long cache file.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "online/cloud_cache.h"
#include "online/endpoint_table.h"

namespace tarsel {

class CloudClient {
 public:
  // Throws std::runtime_error for an empty device id, before the HTTP library
  // is started or any request is made.
  CloudClient(const std::wstring& registryFolder, const std::string& productName,
              const std::string& installationIdPrefix, const std::string& deviceId);
  // Joins the worker, then shuts the HTTP library down.
  ~CloudClient();
  CloudClient(const CloudClient&) = delete;
  CloudClient& operator=(const CloudClient&) = delete;

  // Takes the identity and discovers the endpoints; only the first call does
  // anything.
  void Initialize(const std::wstring& registryFolder, const std::string& productName,
                  const std::string& installationIdPrefix, const std::string& deviceId);

  // Fills the endpoint table: from the cache file when it is at most a day
  // old at `now` (an empty one stands for a recent failure: the defaults),
  // else from the discovery service, else from the defaults. A service's
  // answer is accepted only with a success status (2xx) as one JSON object
  // with an https icon endpoint. True unless a request was made and failed.
  // Every request rewrites the cache file: with the accepted https endpoints,
  // or empty after a failure.
  bool DiscoverEndpoints(bool useCache, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  // Sets every entry to its page on the maker's web site.
  void SetDefaultEndpoints();
  // Replaces every entry with its value at the top level of the answer
  // `text` (EndpointsFromAnswer); a missing key, or a value that is not an
  // https URL, empties its entry. True when the icon entry is non-empty
  // afterwards.
  bool ApplyEndpointList(std::string_view text);
  // The URL of `kind`, always https; an empty entry is discovered again up to
  // three times. Empty for a kind that selects nothing.
  std::string GetEndpointUrl(int kind);

  // The discovery service's URL, built in (never taken from the table).
  static std::string DiscoveryUrl();
  // Where the last discovery answer is kept: "endpoints_cache.txt" in the
  // user's cache folder (platform/cache_folder.h); empty when there is none.
  static std::string EndpointCachePath();

  std::string applicationQuery;  // the product name with "+" for blanks
  // Handed to the inference library at its initialisation; never touched here.
  std::array<char, 1024> libraryBuffer{};
  // Filled once the inference libraries are loaded; joined by the engine
  // before it deletes the client.
  std::thread worker;
  std::string installationId;  // the installation-id prefix and the device id
  std::string deviceId;
  std::wstring registryFolder;
  std::string productName;  // also the user agent of the discovery request
  bool initialised = false;
  CloudCache cache;
  EndpointTable endpoints;

 private:
  // The body of the discovery service's answer; empty when no request could
  // be made, the transfer failed, the status was not a success (2xx) or the
  // answer exceeded the cap.
  std::string RequestEndpointList();
};

}  // namespace tarsel
