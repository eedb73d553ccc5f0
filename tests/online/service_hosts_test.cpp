/*
 * Checks which host strings may replace the built-in service hosts and what happens to the rest: a
 * plain name, an IPv4 address or a bracketed IPv6 address, each with an optional port of at most
 * 65535, is taken from TARSEL_API_HOST, TARSEL_SITE_HOST or TARSEL_PRODUCT_HOST; anything else
 * falls back to the built-in host. It also checks that hosts under the "invalid" name are never
 * contacted and that OpenHttpsRequest makes no handle for them or for any scheme but https.
 */
#include "online/service_hosts.h"

#include <gtest/gtest.h>

#include "online/https_request.h"
#include "test_support/scoped_environment.h"

namespace tarsel {
namespace {

TEST(ServiceHosts, OnlyPlainHostsWithAnOptionalPortOverrideTheBuiltInOnes) {
  struct Case {
    const char* host;
    bool usable;
  };
  // "host:70000" fails because the port exceeds 65535, "host:" because the port is empty, "[::1"
  // because the bracket is not closed and "[zz]:1" because the brackets hold no IPv6 address.
  const Case cases[] = {
      {"api.example.test", true},  {"127.0.0.1:8443", true},  {"[::1]:443", true},
      {"[::1]", true},             {"host_name-2.test", true}, {"", false},
      {"host:", false},            {"host:70000", false},      {"host:12a", false},
      {"host/path", false},        {"user@host", false},       {"host?x=1", false},
      {"https://host", false},     {"-option", false},         {"[::1", false},
      {"host name", false},        {"[zz]:1", false},          {"host:1:2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableHostOverride(c.host), c.usable) << c.host;

  test::ScopedEnvironment environment;
  environment.Set("TARSEL_API_HOST", "127.0.0.1:8443");
  environment.Set("TARSEL_SITE_HOST", "site.example.test");
  environment.Set("TARSEL_PRODUCT_HOST", "[::1]:9");
  EXPECT_EQ(ApiHost(), "127.0.0.1:8443");
  EXPECT_EQ(SiteHost(), "site.example.test");
  EXPECT_EQ(ProductHost(), "[::1]:9");

  environment.Set("TARSEL_API_HOST", "evil.test/steal?");
  environment.Set("TARSEL_SITE_HOST", "");
  environment.Set("TARSEL_PRODUCT_HOST", std::nullopt);
  // Only the malformed API value gives a warning; an empty site value and an unset product
  // variable fall back without a word.
  testing::internal::CaptureStderr();
  const std::string api = ApiHost(), site = SiteHost(), product = ProductHost();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring TARSEL_API_HOST: not a host or host:port: evil.test/steal?\n");
  for (const std::string& builtIn : {api, site, product}) {
    EXPECT_TRUE(IsUsableHostOverride(builtIn)) << builtIn;
    // The built-in hosts must pass the same check and contain a dot.
    EXPECT_NE(builtIn.find('.'), std::string::npos) << builtIn;
  }
  EXPECT_EQ(HttpsUrl("127.0.0.1:8443", "/getendpoints.php"), "https://127.0.0.1:8443/getendpoints.php");
}

TEST(ServiceHosts, HostsUnderInvalidAreNeverContacted) {
  struct Case {
    const char* host;
    bool never;
  };
  // The match ignores case, a port and a trailing dot, and needs "invalid" as the last whole
  // label, so "notinvalid" and "invalid.example.test" may be contacted.
  for (const Case& c : {Case{"api.lumevo.invalid", true}, Case{"API.Lumevo.INVALID", true},
                        Case{"www.lumevo.invalid:443", true}, Case{"x.invalid.", true}, Case{"invalid", true},
                        Case{"invalid.example.test", false}, Case{"notinvalid", false}, Case{"127.0.0.1:1", false}})
    EXPECT_EQ(IsNeverContactedHost(c.host), c.never) << c.host;

  // No transfer handle is made for them, nor for anything but https.
  for (const char* url : {"https://api.lumevo.invalid/getendpoints.php?json=1", "https://X.INVALID./",
                          "https://x.invalid:8443/", "http://127.0.0.1:1/", "ftp://127.0.0.1/", "not a url", ""})
    EXPECT_EQ(OpenHttpsRequest(url), nullptr) << url;
  // The same call does give a handle for a loopback https URL, so the nulls above come from the
  // host and scheme rules.
  EXPECT_NE(OpenHttpsRequest("https://127.0.0.1:1/getendpoints.php"), nullptr);
}

}  // namespace
}  // namespace tarsel
