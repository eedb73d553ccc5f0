// Making, initialising and deleting the online-services client.
#include "online/cloud_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>

namespace tarsel {

CloudClient::CloudClient(const std::wstring& folder, const std::string& product, const std::string& prefix,
                         const std::string& id) {
  // The id is checked before curl_global_init, so a rejected id leaves nothing to clean up.
  if (id.empty()) throw std::runtime_error("Can not access Tint Vault: device id is empty!");
  curl_global_init(CURL_GLOBAL_ALL);
  try {
    Initialize(folder, product, prefix, id);
  } catch (...) {
    curl_global_cleanup();
    throw;
  }
}

CloudClient::~CloudClient() {
  // A thread in the slot may still be inside the HTTP library.
  if (worker.joinable()) worker.join();
  curl_global_cleanup();
}

void CloudClient::Initialize(const std::wstring& folder, const std::string& product, const std::string& prefix,
                             const std::string& id) {
  if (initialised) return;
  // The flag is set before the work, so a second call returns at once even when the first one
  // threw.
  initialised = true;
  productName = product;
  registryFolder = folder;
  deviceId = id;
  installationId = prefix + id;
  applicationQuery = product;
  // A product name of "Photo Tool" becomes "Photo+Tool" in the discovery query string.
  std::replace(applicationQuery.begin(), applicationQuery.end(), ' ', '+');
  DiscoverEndpoints(true);
}

}  // namespace tarsel
