#include "inference/prerequisites.h"

#include <cstdint>

#include "app/message_box.h"
#include "inference/prerequisite_texts.h"
#include "platform/dynamic_library.h"

namespace tarsel {

namespace {

// The OpenCL loader's answer when it finds no platform.
constexpr int kNoOpenClPlatform = -1001;

using GetPlatformIdsFunction = std::int32_t (*)(std::uint32_t entryCount, void* platforms,
                                                std::uint32_t* platformCount);

// 0 when the OpenCL loader loads and lists at least one platform; otherwise
// the system's error of the load, or the loader's error.
int OpenClProblem(const std::string& libraryName) {
  const auto loaded = platform::LoadDynamicLibrary(libraryName);
  if (!loaded.handle) return loaded.errorCode;
  // A loader without a driver behind it loads fine and then finds nothing to
  // run on; that is the same missing driver to the user.
  const auto getPlatformIds =
      reinterpret_cast<GetPlatformIdsFunction>(platform::FindLibrarySymbol(loaded.handle, "clGetPlatformIDs"));
  if (!getPlatformIds) return kNoOpenClPlatform;
  std::uint32_t platformCount = 0;
  const std::int32_t result = getPlatformIds(0, nullptr, &platformCount);
  if (result != 0) return result;
  return platformCount == 0 ? kNoOpenClPlatform : 0;
}

void Show(const PrerequisiteMessage& message) { MessageBoxUtf8(message.text, message.caption); }

}  // namespace

bool CheckPrerequisites(const PrerequisiteLibraries& libraries, const std::string& localeName) {
  const bool russian = IsRussianLocale(localeName);
  if (const int problem = OpenClProblem(libraries.openCl); problem != 0) {
    Show(OpenClMissingMessage(problem, russian));
    return false;
  }
  const auto gl = platform::LoadDynamicLibrary(libraries.gl);
  if (!gl.handle) {
    Show(GlLibraryMissingMessage(libraries.gl, gl.errorCode, russian));
    return false;
  }
  return true;
}

}  // namespace tarsel
