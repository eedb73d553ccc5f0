// Endpoint discovery against a local HTTPS server that counts the requests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "online/endpoint_cache_file.h"
#include "online_test_support.h"
#include "test_support/local_https_server.h"

namespace tarsel {

void PrintTo(const EndpointTable& t, std::ostream* out) {
  *out << "{" << t.browse << ", " << t.load << ", " << t.favourite << ", " << t.icon << ", " << t.modelUpdate << "}";
}

namespace {
using namespace std::chrono_literals;
using test::GetTestCertificates;
using test::LocalHttpsServer;

constexpr char kAnswer[] =
    R"({"lutbrowse":"https:\/\/svc.test\/browse","lutload":"svc.test/load","lutfavorite":"http://svc.test/fav",)"
    R"("luticon":"https:\/\/svc.test\/icon","modelupdate":"https://svc.test/model"})";
constexpr char kCachedAnswer[] = R"({"luticon":"https://cached.test/icon","lutload":"https://cached.test/load"})";
constexpr char kWithoutIcon[] =
    R"({"lutbrowse":"a","lutload":"b","lutfavorite":"c","luticon":"","modelupdate":"e"})";

// Of kAnswer only the https endpoints are used, and only they are kept.
EndpointTable AnswerTable() {
  return {"https://svc.test/browse", "", "", "https://svc.test/icon", "https://svc.test/model"};
}
constexpr char kAnswerKept[] =
    R"({"lutbrowse":"https://svc.test/browse","luticon":"https://svc.test/icon","modelupdate":"https://svc.test/model"})";

EndpointTable DefaultTable() {
  return {"https://www.site.test/lutbrowse.php", "https://www.site.test/lutload.php",
          "https://www.site.test/lutfavorite.php", "https://www.site.test/luticon.php",
          "https://www.site.test/modelupdate.php"};
}

class EndpointDiscovery : public testing::Test {
 protected:
  EndpointDiscovery() {
    temp.environment().Set("TARSEL_API_HOST", server.Host());
    temp.environment().Set("TARSEL_SITE_HOST", "www.site.test");
    temp.environment().Set("TARSEL_CA_FILE", GetTestCertificates().authority.string());
    server.Answer(kAnswer);
  }

  test::PrivateTempFolder temp;
  LocalHttpsServer server{GetTestCertificates().server};
};

TEST_F(EndpointDiscovery, TheCacheFileDecidesWhetherARequestIsMade) {
  struct Case {
    const char* name;
    const char* cache;  // nullptr: no cache file
    std::chrono::hours age;
    int requests;
    EndpointTable table;
    std::string cacheAfter;
  };
  const EndpointTable cachedTable{"", "https://cached.test/load", "", "https://cached.test/icon", ""};
  const Case cases[] = {
      {"no cache", nullptr, 0h, 1, AnswerTable(), kAnswerKept},
      {"25 hours old", kCachedAnswer, 25h, 1, AnswerTable(), kAnswerKept},
      {"fresh and empty", "", 1h, 0, DefaultTable(), ""},
      {"fresh and good", kCachedAnswer, 23h, 0, cachedTable, kCachedAnswer},
      {"fresh without luticon", kWithoutIcon, 0h, 1, AnswerTable(), kAnswerKept},
      {"fresh with an icon that is not https", R"({"luticon":"http://cached.test/icon"})", 0h, 1, AnswerTable(),
       kAnswerKept},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(temp.CachePath());
    if (c.cache) temp.WriteCache(c.cache, c.age);
    server.ResetCounts();
    const auto client = test::MakeTestClient();
    EXPECT_EQ(server.Requests(), c.requests) << c.name;
    EXPECT_EQ(client->endpoints, c.table) << c.name;
    EXPECT_EQ(temp.CacheText(), c.cacheAfter) << c.name;
  }
  // What the service sees: the product, the device id, no other encoding.
  const std::string head = server.RequestHeads().at(0);
  EXPECT_TRUE(head.starts_with("GET /getendpoints.php?application=Lumevo+Tarsel&deviceid=ABCD-EFGH-JKMNP&json=1 "))
      << head;
  EXPECT_NE(head.find("\r\nUser-Agent: Lumevo Tarsel\r\n"), std::string::npos) << head;
}

TEST_F(EndpointDiscovery, ACacheFileIsFreshForTwentyFourHoursExactly) {
  temp.WriteCache(kCachedAnswer, 1h);
  const auto client = test::MakeTestClient();
  ASSERT_EQ(server.Requests(), 0);

  const auto modified = std::chrono::system_clock::now() - 100h;
  temp.WriteCacheAt(kCachedAnswer, modified);
  EXPECT_TRUE(client->DiscoverEndpoints(true, modified + 24h));
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_TRUE(client->DiscoverEndpoints(true, modified + 24h + 1s));
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(client->endpoints, AnswerTable());
  // Without the cache a request is made whatever the file's age.
  EXPECT_TRUE(client->DiscoverEndpoints(false));
  EXPECT_EQ(server.Requests(), 2);
}

TEST_F(EndpointDiscovery, OnlyASuccessfulJsonAnswerWithAnHttpsIconWithinTheCapIsAccepted) {
  std::string withinCap = R"({"luticon":"https://svc.test/icon","pad":")";
  withinCap += std::string(kMaxEndpointAnswerBytes - withinCap.size() - 2, 'x') + "\"}";
  const std::string overCap = withinCap + std::string(kMaxEndpointAnswerBytes, ' ');
  const EndpointTable onlyIcon{"", "", "", "https://svc.test/icon", ""};
  const std::string onlyIconKept = R"({"luticon":"https://svc.test/icon"})";
  struct Case {
    const char* name;
    std::string answer;
    bool announced;
    std::string status;
    bool accepted;
    EndpointTable table;
    std::string cached;  // what the cache file keeps afterwards
  };
  const Case cases[] = {
      {"only luticon", R"({"luticon":"https:\/\/svc.test\/icon"})", true, "200 OK", true, onlyIcon, onlyIconKept},
      {"another success status", R"({"luticon":"https://svc.test/icon"})", true, "203 Non-Authoritative Information",
       true, onlyIcon, onlyIconKept},
      {"everything but luticon", R"({"lutbrowse":"a","lutload":"b","lutfavorite":"c","modelupdate":"e"})", true,
       "200 OK", false, DefaultTable(), ""},
      {"an icon that is not https", R"({"luticon":"icons.test/i","lutload":"https://svc.test/load"})", true,
       "200 OK", false, DefaultTable(), ""},
      {"an icon over plain http", R"({"luticon":"http://svc.test/icon"})", true, "200 OK", false, DefaultTable(), ""},
      {"an icon without a host", R"({"luticon":"https://"})", true, "200 OK", false, DefaultTable(), ""},
      // JSON as any encoder may write it: spaced, with an escaped key.
      {"spaced, with an escaped key", "{\"\\u006cuticon\": \t\"https://svc.test/icon\",\n \"lutload\" : 3}", true,
       "200 OK", true, onlyIcon, onlyIconKept},
      {"an icon only inside another object", R"({"data":{"luticon":"https://svc.test/icon"}})", true, "200 OK",
       false, DefaultTable(), ""},
      {"an error status with endpoints", kAnswer, true, "500 Internal Server Error", false, DefaultTable(), ""},
      {"a redirect with endpoints", kAnswer, true, "302 Found", false, DefaultTable(), ""},
      {"an error page", "<html><body>502 Bad Gateway</body></html>", true, "200 OK", false, DefaultTable(), ""},
      {"bytes that contain the key", std::string("\x00\xff\"luticon\":\"https://svc.test/icon\"\x01", 37), true,
       "200 OK", false, DefaultTable(), ""},
      {"an object inside an array", R"([{"luticon":"https://svc.test/icon"}])", true, "200 OK", false,
       DefaultTable(), ""},
      {"an empty body", "", true, "200 OK", false, DefaultTable(), ""},
      {"exactly the cap", withinCap, false, "200 OK", true, onlyIcon, onlyIconKept},
      {"2 MiB, announced", overCap, true, "200 OK", false, DefaultTable(), ""},
      {"2 MiB, not announced", overCap, false, "200 OK", false, DefaultTable(), ""},
  };
  const auto client = test::MakeTestClient();
  for (const Case& c : cases) {
    server.Answer(c.answer, c.announced, c.status);
    server.ResetCounts();
    EXPECT_EQ(client->DiscoverEndpoints(false), c.accepted) << c.name;
    EXPECT_EQ(server.Requests(), 1) << c.name;
    EXPECT_EQ(client->endpoints, c.table) << c.name;
    EXPECT_EQ(temp.CacheText(), c.cached) << c.name;
  }
}

TEST_F(EndpointDiscovery, AServerThatCannotBeVerifiedGetsNoRequest) {
  LocalHttpsServer stranger(GetTestCertificates().stranger);
  LocalHttpsServer wrongName(GetTestCertificates().wrongName);
  struct Case {
    const char* name;
    LocalHttpsServer* server;
    bool trustTestAuthority;
  };
  for (const Case& c : {Case{"unknown authority", &stranger, true}, Case{"another host's name", &wrongName, true},
                        Case{"test authority not trusted", &server, false}}) {
    c.server->Answer(kAnswer);
    c.server->ResetCounts();
    temp.environment().Set("TARSEL_API_HOST", c.server->Host());
    temp.environment().Set("TARSEL_CA_FILE",
                           c.trustTestAuthority ? std::optional(GetTestCertificates().authority.string()) : std::nullopt);
    std::filesystem::remove(temp.CachePath());
    const auto client = test::MakeTestClient();
    EXPECT_EQ(c.server->Connections(), 1) << c.name;
    EXPECT_EQ(c.server->Requests(), 0) << c.name;
    EXPECT_EQ(client->endpoints, DefaultTable()) << c.name;
    EXPECT_EQ(temp.CacheText(), "") << c.name;
  }
}

// An authority file that is no regular file is never read, so a FIFO cannot
// hold up the start: the request trusts the system's authorities alone
// (which do not know the test server), and one line says why.
TEST_F(EndpointDiscovery, AnAuthorityFileThatIsAFifoIsIgnored) {
  test::ScratchFolder folder("authority");
  const std::string fifo = (folder / "authority.pem").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Whoever opens the FIFO to read it gets the test authority: a client that
  // read it would trust the server and send its request.
  std::thread writer([&fifo] {
    // The client's type check opens the FIFO without waiting and closes it
    // again, which may release this writer into a pipe nobody reads: its
    // write then fails with EPIPE, a signal this thread keeps to itself.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string pem = test::ReadFile(GetTestCertificates().authority);
    [[maybe_unused]] const ssize_t written = write(fd, pem.data(), pem.size());
    close(fd);
  });
  temp.environment().Set("TARSEL_CA_FILE", fifo);
  testing::internal::CaptureStderr();
  const auto client = test::MakeTestClient();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(client->endpoints, DefaultTable());
  EXPECT_NE(errors.find("Ignoring TARSEL_CA_FILE " + fifo + ": not a regular file\n"), std::string::npos) << errors;
  // The writer still waits for a reader; this one lets it go.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(reader);
}

// An authority file far beyond any bundle (a terabyte, sparse) is refused by
// its size before any memory is taken for it.
TEST_F(EndpointDiscovery, AnAuthorityFileTooLargeIsIgnoredUnread) {
  test::ScratchFolder folder("authority");
  const std::string huge = (folder / "authority.pem").string();
  const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{1} << 40), 0);
  close(fd);
  temp.environment().Set("TARSEL_CA_FILE", huge);
  testing::internal::CaptureStderr();
  const auto client = test::MakeTestClient();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(client->endpoints, DefaultTable());
  EXPECT_NE(errors.find("Ignoring TARSEL_CA_FILE " + huge + ": larger than 4 MiB\n"), std::string::npos) << errors;
}

TEST_F(EndpointDiscovery, ASilentServerCostsNoMoreThanTheTimeOut) {
  server.StaySilent();
  const auto start = std::chrono::steady_clock::now();
  const auto client = test::MakeTestClient();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(client->endpoints, DefaultTable());
  EXPECT_EQ(temp.CacheText(), "");
  // The time-out is 5 s; far below the server's own 20 s limit.
  EXPECT_LT(elapsed, 12s);
  // The failure is remembered: the next start does not wait again.
  server.ResetCounts();
  const auto next = test::MakeTestClient();
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(EndpointDiscovery, AHostUnderInvalidIsNeverContacted) {
  // Through a proxy even a name that cannot resolve would reach the local
  // server: any attempt to contact the host shows there as a connection. A
  // host under ".invalid" must not get even that far.
  temp.environment().Set("https_proxy", "http://" + server.Host());
  temp.environment().Set("HTTPS_PROXY", std::nullopt);
  temp.environment().Set("TARSEL_API_HOST", "api.example.test");
  const auto client = test::MakeTestClient();
  EXPECT_EQ(server.Connections(), 1) << "the proxy is in use";

  server.ResetCounts();
  temp.environment().Set("TARSEL_API_HOST", "api.lumevo.invalid");
  EXPECT_FALSE(client->DiscoverEndpoints(false));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(client->endpoints, DefaultTable());
  EXPECT_EQ(temp.CacheText(), "");
}

TEST_F(EndpointDiscovery, InitialisingAgainChangesNothingAndSendsNothing) {
  const auto client = test::MakeTestClient();
  ASSERT_EQ(server.Requests(), 1);
  client->Initialize(L"Other", "Other Product", "XX-", "0000-0000-00000");
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(client->productName, "Lumevo Tarsel");
  EXPECT_EQ(client->registryFolder, L"Lumevo Tarsel");
  EXPECT_EQ(client->deviceId, test::kTestDeviceId);
  EXPECT_EQ(client->installationId, std::string("PKVX-") + test::kTestDeviceId);
  EXPECT_EQ(client->applicationQuery, "Lumevo+Tarsel");
}

TEST_F(EndpointDiscovery, AnEmptyEntryIsDiscoveredAgainAtMostThreeTimes) {
  server.Answer(R"({"luticon":"https://icons.test/i"})");
  const auto client = test::MakeTestClient();
  ASSERT_EQ(server.Requests(), 1);
  std::filesystem::remove(temp.CachePath());
  // The first new discovery asks the server; the next two find its answer
  // cached, and the entry stays empty.
  EXPECT_EQ(client->GetEndpointUrl(kEndpointBrowse), "");
  EXPECT_EQ(server.Requests(), 2);
  EXPECT_EQ(client->GetEndpointUrl(kEndpointIcon), "https://icons.test/i");
  EXPECT_EQ(server.Requests(), 2);
}

TEST_F(EndpointDiscovery, AnEmptyDeviceIdIsRefusedBeforeAnyRequest) {
  try {
    CloudClient client(L"Lumevo Tarsel", "Lumevo Tarsel", "PKVX-", "");
    ADD_FAILURE() << "made a client without a device id";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Can not access Tint Vault: device id is empty!");
  }
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(temp.CacheText(), "<absent>");
}

}  // namespace
}  // namespace tarsel
