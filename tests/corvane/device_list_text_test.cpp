// The text in which the library's helper program passes the device list on.
#include <gtest/gtest.h>

#include "opencl_listing.h"

namespace corvane {
namespace {

TEST(DeviceListText, RoundTripsEveryFieldButTheHandles) {
  int handle = 0;
  const std::vector<OpenClDevice> devices = {
      {"Card\\tX", "Vendor platform", "Vendor", "OpenCL 3.0", "GPU", true, 64, 8ull << 30, &handle, &handle},
      {"pthread-cpu", "Portable Computing Language", "GenuineIntel", "OpenCL 3.0 PoCL", "CPU", false, 8,
       23127076864ull, nullptr, nullptr},
  };
  const auto parsed = ParseDeviceListText(DeviceListText(devices));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 2u);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const OpenClDevice& a = devices[i];
    const OpenClDevice& b = (*parsed)[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.platform, a.platform);
    EXPECT_EQ(b.vendor, a.vendor);
    EXPECT_EQ(b.version, a.version);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.isGpu, a.isGpu);
    EXPECT_EQ(b.computeUnits, a.computeUnits);
    EXPECT_EQ(b.globalMemoryBytes, a.globalMemoryBytes);
    EXPECT_EQ(b.deviceId, nullptr);
  }
  // Tabs and line breaks inside a text cannot break the lines.
  const auto flattened = ParseDeviceListText(DeviceListText({{"a\tb\nc", "p", "v", "1", "CPU", false, 1, 2}}));
  ASSERT_TRUE(flattened.has_value());
  EXPECT_EQ((*flattened)[0].name, "a b c");
  EXPECT_EQ(ParseDeviceListText("corvane-devices 1\n")->size(), 0u);  // a machine without devices
}

TEST(DeviceListText, AnythingElseIsNoList) {
  const char* texts[] = {
      "",
      "corvane-devices 1",                                  // no line end
      "corvane-devices 2\n",                                // another version
      "corvane-devices 1\nname\tp\tv\t1\tCPU\t0\t8\n",      // a field short
      "corvane-devices 1\nname\tp\tv\t1\tCPU\t0\t8\t9\tx\n",  // a field more
      "corvane-devices 1\nname\tp\tv\t1\tCPU\t2\t8\t9\n",   // neither GPU nor not
      "corvane-devices 1\nname\tp\tv\t1\tCPU\t0\t-8\t9\n",  // no count of units
      "corvane-devices 1\nname\tp\tv\t1\tCPU\t0\t8\t9",     // the last line cut off
  };
  for (const char* text : texts) EXPECT_FALSE(ParseDeviceListText(text).has_value()) << text;
  std::string many = "corvane-devices 1\n";
  for (int i = 0; i < 257; ++i) many += "d\tp\tv\t1\tCPU\t0\t1\t1\n";
  EXPECT_FALSE(ParseDeviceListText(many).has_value());
}

}  // namespace
}  // namespace corvane
