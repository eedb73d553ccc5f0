// The first calls of GetDeviceId may come from several threads at once; all
// must see the one id.
#include <gtest/gtest.h>

#include <thread>

#include "online/device_id.h"

namespace tarsel {
namespace {

TEST(DeviceIdThreads, TwoThreadsComputingTheIdTogetherGetTheSameOne) {
  std::string first, second;
  std::thread a([&] { first = GetDeviceId(""); });
  std::thread b([&] { second = GetDeviceId("PKVX-"); });
  a.join();
  b.join();
  EXPECT_EQ(first.size(), 15u);
  EXPECT_EQ("PKVX-" + first, second);
  EXPECT_EQ(GetDeviceId(""), first);
}

}  // namespace
}  // namespace tarsel
