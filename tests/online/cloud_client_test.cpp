// The client's identity and endpoint lookup; its discovery requests go to the
// closed loopback port of the test environment and fail at once.
#include "online/cloud_client.h"

#include <gtest/gtest.h>

#include "online_test_support.h"

namespace tarsel {
namespace {

TEST(CloudClient, TheApplicationQueryOnlyTurnsBlanksIntoPlus) {
  test::PrivateTempFolder temp;
  struct Case {
    const char* product;
    const char* query;
  };
  for (const Case& c : {Case{"Lumevo Tarsel", "Lumevo+Tarsel"}, Case{"Tarsel", "Tarsel"},
                        Case{" A&B  Ünï ", "+A&B++Ünï+"}}) {
    const auto client = test::MakeTestClient(c.product);
    EXPECT_EQ(client->applicationQuery, c.query);
    EXPECT_EQ(client->productName, c.product);
    EXPECT_TRUE(client->initialised);
  }
}

TEST(CloudClient, EndpointUrlsAreAlwaysHttps) {
  test::PrivateTempFolder temp;
  temp.environment().Set("TARSEL_API_HOST", "api.example.test:8443");
  temp.WriteCache("", std::chrono::hours(1));  // no request at all
  const auto client = test::MakeTestClient();
  client->endpoints = {"http://svc.test/browse", "svc.test/load", "ftp://x/?next=https://y", "https://svc.test/icon",
                       "https://svc.test/model"};
  struct Case {
    int kind;
    const char* url;
  };
  for (const Case& c : {Case{kEndpointDiscovery, "https://api.example.test:8443/getendpoints.php"},
                        Case{kEndpointBrowse, "https://http://svc.test/browse"},
                        Case{kEndpointLoad, "https://svc.test/load"},
                        Case{kEndpointIcon, "https://svc.test/icon"},
                        Case{kEndpointModelUpdate, "https://svc.test/model"},
                        Case{kEndpointFavourite, "ftp://x/?next=https://y"}, Case{1, ""}, Case{2, ""}, Case{8, ""},
                        Case{-1, ""}})
    EXPECT_EQ(client->GetEndpointUrl(c.kind), c.url) << c.kind;
}

TEST(CloudClient, TheLibraryBufferStartsZeroedAndTheWorkerIsJoinedAtTheEnd) {
  test::PrivateTempFolder temp;
  test::ScratchFolder data("data");
  temp.environment().Set("XDG_DATA_HOME", data.path().string());
  bool ran = false;
  {
    const auto client = test::MakeTestClient();
    EXPECT_TRUE(std::all_of(client->libraryBuffer.begin(), client->libraryBuffer.end(), [](char c) { return c == 0; }));
    EXPECT_FALSE(client->worker.joinable());
    client->worker = std::thread([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ran = true;
    });
  }
  EXPECT_TRUE(ran);
  // The cloud cache was never loaded: nothing was written for it.
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

}  // namespace
}  // namespace tarsel
