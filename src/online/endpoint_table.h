// The maker's service endpoints that discovery fills: five URLs, each with the
// key under which the discovery answer carries it, its default path on the
// maker's web site and the kind that selects it.
#pragma once

#include <array>
#include <string>

namespace tarsel {

// Selects a URL in CloudClient::GetEndpointUrl. Note the order: 5 icon,
// 6 model update, 7 favourite. Every other value selects nothing.
enum EndpointKind : int {
  kEndpointDiscovery = 0,
  kEndpointBrowse = 3,
  kEndpointLoad = 4,
  kEndpointIcon = 5,
  kEndpointModelUpdate = 6,
  kEndpointFavourite = 7,
};

struct EndpointTable {
  std::string browse;
  std::string load;
  std::string favourite;
  std::string icon;
  std::string modelUpdate;

  bool operator==(const EndpointTable&) const = default;
};

struct EndpointEntry {
  std::string EndpointTable::*url;
  const char* key;   // in the discovery answer
  const char* path;  // of the default URL on the maker's web site
  EndpointKind kind;
};

// The entries in table order.
inline const std::array<EndpointEntry, 5> kEndpointEntries{{
    {&EndpointTable::browse, "lutbrowse", "/lutbrowse.php", kEndpointBrowse},
    {&EndpointTable::load, "lutload", "/lutload.php", kEndpointLoad},
    {&EndpointTable::favourite, "lutfavorite", "/lutfavorite.php", kEndpointFavourite},
    {&EndpointTable::icon, "luticon", "/luticon.php", kEndpointIcon},
    {&EndpointTable::modelUpdate, "modelupdate", "/modelupdate.php", kEndpointModelUpdate},
}};

}  // namespace tarsel
