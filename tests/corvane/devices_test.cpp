#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "corvane_test_support.h"
#include "test_support/child_process.h"
#include "test_support/test_environment.h"

namespace tarsel::test {
namespace {

constexpr const char* kChildMarker = "CORVANE_TEST_CHILD_MARKER";

// The devices of every platform, in the order the loader gives them.
std::vector<std::string> LoaderDeviceNames() {
  std::vector<std::string> names;
  cl_uint platformCount = 0;
  if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS) return names;
  std::vector<cl_platform_id> platforms(platformCount);
  clGetPlatformIDs(platformCount, platforms.data(), nullptr);
  for (cl_platform_id platform : platforms) {
    cl_uint deviceCount = 0;
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount) != CL_SUCCESS) continue;
    std::vector<cl_device_id> devices(deviceCount);
    clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, deviceCount, devices.data(), nullptr);
    for (cl_device_id device : devices) {
      char name[256] = {};
      clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof name - 1, name, nullptr);
      names.emplace_back(name);
    }
  }
  return names;
}

// PoCL, a package of the build, gives this machine at least one CPU device;
// the library lists what the OpenCL loader lists.
TEST(CorvaneDevices, TheOpenClDevicesAreListed) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  std::int32_t count = -1;
  corvane.getNNEngineInformation(context.get(), "Tarsel", nullptr, &count);
  ASSERT_GE(count, 1);
  const std::vector<std::string> expected = LoaderDeviceNames();
  ASSERT_EQ(std::size_t(count), expected.size());
  for (int i = 0; i < count; ++i) {
    const char* name = corvane.getDeviceNameByIndex(context.get(), i);
    ASSERT_NE(name, nullptr) << i;
    EXPECT_GT(std::strlen(name), 0u) << i;
    EXPECT_EQ(name, expected[i]) << i;
  }
  EXPECT_EQ(corvane.getDeviceNameByIndex(context.get(), count), nullptr);
  EXPECT_EQ(corvane.getDeviceNameByIndex(context.get(), -1), nullptr);
}

// What a machine without any OpenCL platform sees; run in a fresh process
// whose loader reads its vendor files from an empty folder.
void CheckWithoutOpenCl() {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context(corvane.createContext(2, "Tarsel"));
  ASSERT_NE(context, nullptr) << corvane.ErrorText(nullptr);
  std::int32_t count = -1;
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  corvane.getNNEngineInformation(context.get(), "Tarsel", text, &count);
  EXPECT_EQ(count, 0);
  EXPECT_NE(std::string(text).find("Devices: 0\n"), std::string::npos) << text;
  EXPECT_EQ(corvane.getDeviceNameByIndex(context.get(), 0), nullptr);

  // The engine still runs on the processor.
  const auto model = ModelBytes(kFaceSizeModel);
  ASSERT_TRUE(corvane.loadModel(context.get(), model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
  Photo photo(256, 256, 3, 0.5f);
  EXPECT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr);
}

// Runs `check` in a fresh process of this test binary, started for the
// current test with `environment` (an OpenCL setup of its own); in that
// process, runs the check itself.
void CheckInFreshProcess(void (*check)(), const ScratchFolder& folder,
                         std::vector<std::pair<std::string, std::string>> environment) {
  if (const char* marker = std::getenv(kChildMarker)) {
    check();
    if (!::testing::Test::HasFailure()) std::ofstream(marker) << "checked";
    return;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto marker = folder / "checked";
  environment.emplace_back(kChildMarker, marker.string());
  const ChildResult child =
      RunChild({std::filesystem::read_symlink("/proc/self/exe").string(),
                std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
               environment);
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_TRUE(std::filesystem::exists(marker)) << child.output;
}

TEST(CorvaneDevices, WithoutAnOpenClPlatformThereAreNoDevices) {
  ScratchFolder folder("no-opencl");
  std::filesystem::create_directories(folder / "vendors");
  CheckInFreshProcess(CheckWithoutOpenCl, folder, {{"OCL_ICD_VENDORS", (folder / "vendors").string()}});
}

// The text line "key: value" of `key` in `text`, or "" when there is none.
std::string LineValue(const std::string& text, const std::string& key) {
  const std::size_t start = text.find(key + ": ");
  if (start == std::string::npos) return {};
  const std::size_t value = start + key.size() + 2;
  return text.substr(value, text.find('\n', value) - value);
}

// With two OpenCL devices that OpenCV's DNN may run on, each index runs the
// network on its own device, as OpenCV itself names the device after the run.
void CheckTheChosenDeviceRunsTheNetwork() {
  const CorvaneFunctions& corvane = Corvane();
  const auto model = ModelBytes(kFaceSizeModel);
  Photo photo(256, 256, 3, 0.5f);
  for (int index : {1, 0}) {
    SCOPED_TRACE(index);
    ContextHandle context(corvane.createContext(index, "regression_facesize"));
    ASSERT_NE(context, nullptr) << corvane.ErrorText(nullptr);
    const char* name = corvane.getDeviceNameByIndex(context.get(), index);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(corvane.loadModel(context.get(), model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
    ASSERT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr)
        << corvane.ErrorText(context.get());
    char text[CORVANE_ENGINE_TEXT_CAPACITY];
    corvane.getNNEngineInformation(context.get(), "Tarsel", text, nullptr);
    EXPECT_EQ(LineValue(text, "Target"), "OpenCL") << text;
    EXPECT_EQ(LineValue(text, "Selected device"), std::to_string(index) + " " + name) << text;
    EXPECT_EQ(LineValue(text, "Device in use"), name) << text;
  }
}

TEST(CorvaneDevices, TheChosenDeviceRunsTheNetwork) {
  ScratchFolder folder("two-devices");
  // PoCL's two processor drivers as two devices, and OpenCV's own switch that
  // lets its DNN module run OpenCL code on processor devices; the caches stay
  // in the scratch folder.
  // No leak check in this child: at its exit the sanitizer build's leak
  // checker stops every thread to scan memory, and with PoCL's driver threads
  // (and its kernel compiler's memory, kept to the end) that scan itself dies
  // now and then on a loaded machine ("Tracer caught signal 11"). Leaks stay
  // checked in every other test process.
  std::filesystem::create_directories(folder / "cache");
  CheckInFreshProcess(CheckTheChosenDeviceRunsTheNetwork, folder,
                      {{"POCL_DEVICES", "basic pthread"},
                       {"OPENCV_DNN_OPENCL_ALLOW_ALL_DEVICES", "1"},
                       {"POCL_CACHE_DIR", (folder / "pocl").string()},
                       {"XDG_CACHE_HOME", (folder / "cache").string()},
                       {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// On this machine's processor device, without that switch, the network runs
// on the processor with OpenCV's own code, and the texts say so.
TEST(CorvaneDevices, AProcessorDeviceRunsTheNetworkOnTheProcessor) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  Photo photo(256, 256, 3, 0.5f);
  ASSERT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr);
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  corvane.getNNEngineInformation(context.get(), "Tarsel", text, nullptr);
  EXPECT_EQ(LineValue(text, "Target"), "CPU") << text;
  EXPECT_EQ(LineValue(text, "Device in use"), "the processor") << text;
}

// The shared libraries that the OpenCL loader's vendor files of this machine
// name (the platforms' drivers).
std::vector<std::string> PlatformDrivers() {
  std::vector<std::string> drivers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/etc/OpenCL/vendors", error)) {
    std::ifstream file(entry.path());
    std::string library;
    if (std::getline(file, library) && !library.empty()) drivers.push_back(std::filesystem::path(library).filename());
  }
  return drivers;
}

void CheckAProcessorRunLoadsNoDriver() {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  Photo photo(256, 256, 3, 0.5f);
  ASSERT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr);
  std::int32_t count = -1;
  corvane.getNNEngineInformation(context.get(), "Tarsel", nullptr, &count);
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  for (const std::string& driver : PlatformDrivers()) EXPECT_EQ(mapped.find(driver), std::string::npos) << driver;
  // Listed all the same (the loader's own listing loads the drivers here, now).
  EXPECT_EQ(std::size_t(count), LoaderDeviceNames().size());
}

// The devices are listed by the library's helper program, in a process of its
// own: on the processor, the network runs without any platform's driver (a
// whole compiler with PoCL) loaded into the process.
TEST(CorvaneDevices, AProcessorRunLoadsNoPlatformDriverIntoTheProcess) {
  ASSERT_FALSE(PlatformDrivers().empty()) << "PoCL is a package of the build";
  ScratchFolder folder("no-driver");
  CheckInFreshProcess(CheckAProcessorRunLoadsNoDriver, folder, {});
}

}  // namespace
}  // namespace tarsel::test
