// Web pages open through the desktop's opener with the address as one
// argument of its own, exactly as given.
#include "platform/desktop_links.h"

#include <gtest/gtest.h>

#include "test_support/fake_desktop.h"

namespace tarsel::platform {
namespace {

TEST(OpenUrl, TheAddressReachesTheOpenerUnchanged) {
  test::FakeDesktop desktop;
  const std::string url = "https://www.lumevo.invalid/help?topic=a&b=c d&x=$(id)`id`;'\"";
  EXPECT_TRUE(OpenUrl(url));
  const auto args = desktop.BrowserArguments(std::chrono::seconds(10));
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"xdg-open", url}));
}

TEST(NativeWindowId, NoWindowHasNoId) { EXPECT_EQ(NativeWindowId(nullptr), 0ul); }

}  // namespace
}  // namespace tarsel::platform
