// The client's identity and endpoint lookup; its discovery requests go to the
// closed loopback port of the test environment and fail at once.
#include "online/cloud_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "online_test_support.h"
#include "test_support/other_user.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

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

// Two users whose temporary folder is one shared folder (as /tmp is): each
// keeps the endpoint cache in a folder of their own, so the second neither
// finds the first one's file in the way nor fails to write their own.
TEST(CloudClient, TwoUsersOfOneTemporaryFolderEachKeepTheirOwnEndpointCache) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as two other users";
  test::SharedFolder shared;
  test::ScopedEnvironment environment;
  environment.Set("XDG_CACHE_HOME", std::nullopt);
  environment.Set("TEMP", shared.path().string());
  for (const uid_t user : {test::kOtherUser, test::kSecondUser}) {
    const fs::path errors = shared / ("errors-" + std::to_string(user));
    ASSERT_EQ(test::RunAsUser(user, [&] {
                const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 1;
                test::MakeTestClient();  // the request fails at once; the failure is kept
                return 0;
              }),
              0);
    EXPECT_EQ(test::ReadFile(errors), "") << user;
    const fs::path cache = shared / ("tarsel-" + std::to_string(user)) / "endpoints_cache.txt";
    struct stat status {};
    ASSERT_EQ(lstat(cache.c_str(), &status), 0) << user;
    EXPECT_EQ(status.st_uid, user);
    EXPECT_EQ(status.st_size, 0);
  }
  EXPECT_FALSE(fs::exists(shared / "endpoints_cache.txt"));
}

}  // namespace
}  // namespace tarsel
