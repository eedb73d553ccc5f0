/*
 * Captures message boxes through a platform sink for a test's lifetime, finds the fixture and real
 * library folders under the binary folder, and reaches into a fixture library by loading it,
 * looking up one named function, calling it and unloading it. The sink is installed in the
 * constructor and emptied in the destructor.
 */
#include "inference_test_support.h"

#include "platform/dynamic_library.h"
#include "test_support/test_environment.h"

namespace tarsel::test {

CapturedBoxes::CapturedBoxes() {
  // Each request is recorded and answered with OK, so the code under test carries on as if the box
  // had been confirmed.
  platform::SetMessageBoxSink([this](const platform::MessageBoxRequest& request) {
    shown_.push_back(request);
    return static_cast<int>(platform::kMessageBoxOk);
  });
}

// This sets an empty sink rather than restoring an earlier one, so the lambda capturing this is
// never called after destruction.
CapturedBoxes::~CapturedBoxes() { platform::SetMessageBoxSink({}); }

std::vector<std::string> CapturedBoxes::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : shown_) texts.push_back(box.text);
  return texts;
}

std::filesystem::path FixtureFolder(const std::string& variant) {
  return BinaryFolder() / "inference_fixtures" / variant;
}

namespace {

template <typename Function>
Function FixtureFunction(const std::filesystem::path& libraryPath, const char* name, platform::LibraryHandle& handle) {
  // The handle goes out through the parameter so the caller can unload the library after calling
  // the returned function.
  handle = platform::LoadDynamicLibrary(libraryPath.string()).handle;
  if (!handle) throw std::runtime_error("fixture library not loadable: " + libraryPath.string());
  auto function = reinterpret_cast<Function>(platform::FindLibrarySymbol(handle, name));
  if (!function) throw std::runtime_error(std::string("fixture library without ") + name);
  return function;
}

}  // namespace

std::string FakeCallLog(const std::filesystem::path& libraryPath) {
  platform::LibraryHandle handle = nullptr;
  // The returned C string is copied into a std::string before unloading, so the result does not
  // depend on the library staying loaded.
  const std::string log = FixtureFunction<const char* (*)()>(libraryPath, "fakeCallLog", handle)();
  platform::UnloadDynamicLibrary(handle);
  return log;
}

void ClearFakeCallLog(const std::filesystem::path& libraryPath) {
  platform::LibraryHandle handle = nullptr;
  FixtureFunction<void (*)()>(libraryPath, "fakeClearCallLog", handle)();
  platform::UnloadDynamicLibrary(handle);
}

std::filesystem::path RealLibraryFolder() { return BinaryFolder() / "corvane"; }

}  // namespace tarsel::test
