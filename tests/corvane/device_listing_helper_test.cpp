// The helper program that lists the OpenCL devices in a process of its own:
// bounded in time, ended with its children whatever happens to its caller,
// and leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "opencl_listing.h"
#include "test_support/hanging_driver.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace corvane {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarsel::test::ScratchFolder;

std::string Helper() { return (tarsel::test::BinaryFolder() / "corvane" / "corvane-devices").string(); }

// The folders a driver could write into, each fresh, for the helper.
struct DriverFolders {
  DriverFolders() {
    for (const auto& [variable, folder] : {std::pair{"HOME", &home}, {"XDG_CACHE_HOME", &cache}, {"TEMP", &temp}})
      environment.Set(variable, folder->path().string());
  }
  bool AllEmpty() const {
    return fs::is_empty(home.path()) && fs::is_empty(cache.path()) && fs::is_empty(temp.path());
  }
  ScratchFolder home{"home"}, cache{"cache"}, temp{"temp"};
  tarsel::test::ScopedEnvironment environment;
};

// PoCL leaves an empty file in the user's cache folder whenever its platform
// is loaded; the helper lists the same devices and leaves nothing anywhere.
TEST(DeviceListingHelper, ListsTheDevicesAndLeavesNothingBehind) {
  const DriverFolders folders;
  const HelperListing listing = ListDevicesInHelper(Helper(), 60s);
  ASSERT_EQ(listing.outcome, HelperListing::kListed);
  EXPECT_TRUE(folders.AllEmpty());
  EXPECT_EQ(listing.devices.size(), ListDevicesHere().size());  // (which leaves PoCL's file here)
}

// A driver that never answers holds the listing up for the time limit only:
// the helper is ended with the process that the driver started, its drivers'
// folder goes, and the outcome tells that a driver hung.
TEST(DeviceListingHelper, AHangingDriverIsEndedWithItsProcessesAtTheTimeLimit) {
  const DriverFolders folders;
  tarsel::test::HangingDriver driver;
  tarsel::test::ScopedEnvironment environment;
  for (const auto& [name, value] : driver.Environment()) environment.Set(name, value);
  auto listing = std::async(std::launch::async, [] { return ListDevicesInHelper(Helper(), 2s); });
  const std::vector<pid_t> hung = driver.AwaitReport(60s);
  ASSERT_EQ(hung.size(), 2u) << "the helper never reached the driver";
  EXPECT_EQ(listing.get().outcome, HelperListing::kDriverHung);
  EXPECT_TRUE(tarsel::test::AwaitEnded(hung, 30s));
  EXPECT_TRUE(folders.AllEmpty());
}

// A caller that ends, killed or not, while a driver hangs takes the helper
// and the driver's process with it.
TEST(DeviceListingHelper, TheHelperEndsWithItsCaller) {
  const DriverFolders folders;
  tarsel::test::HangingDriver driver;
  tarsel::test::ScopedEnvironment environment;
  for (const auto& [name, value] : driver.Environment()) environment.Set(name, value);
  const pid_t caller = fork();
  if (caller == 0) {
    ListDevicesInHelper(Helper(), 600s);
    _exit(0);
  }
  const std::vector<pid_t> hung = driver.AwaitReport(60s);
  kill(caller, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(caller, &status, 0), caller);
  ASSERT_EQ(hung.size(), 2u) << "the helper never reached the driver";
  EXPECT_TRUE(tarsel::test::AwaitEnded(hung, 30s));
  EXPECT_TRUE(folders.AllEmpty());
}

}  // namespace
}  // namespace corvane
