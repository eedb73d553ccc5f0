// Construction, loading and unloading of an inference-library instance.
#include "inference/corvane_library.h"

#include <cerrno>
#include <ranges>

#include "inference/corvane_variants.h"
#include "inference/library_messages.h"
#include "platform/embedded_resources.h"
#include "platform/folders.h"
#include "platform/path_exists.h"

namespace tarsel {
namespace fs = std::filesystem;

// Nothing is loaded here; a null instanceName becomes an empty name, and the folder is only stored
// for Load to use.
CorvaneLibrary::CorvaneLibrary(std::int32_t deviceIndex, const char* instanceName, fs::path libraryFolder)
    : deviceIndex(deviceIndex),
      instanceName(instanceName ? instanceName : ""),
      libraryFolder_(std::move(libraryFolder)) {}

CorvaneLibrary::~CorvaneLibrary() {
  // The stored contextDeleter_ stands in when Unbind has cleared deleteContext after a failed
  // check. The context is released before any library is unloaded, because deleteContext was
  // looked up in mainModule.
  if (const auto release = deleteContext ? deleteContext : contextDeleter_; release && context) release(context);
  context = nullptr;
  // Dependents go before what they depend on: the reverse of the load order.
  for (platform::LibraryHandle module : std::views::reverse(loadedCudaModules)) platform::UnloadDynamicLibrary(module);
  for (platform::LibraryHandle module : std::views::reverse(loadedDependencyModules))
    platform::UnloadDynamicLibrary(module);
  platform::UnloadDynamicLibrary(opencvModule);
  platform::UnloadDynamicLibrary(mainModule);
  // The entry points are cleared after the unloading, so none of them is left pointing into code
  // that is no longer loaded.
  Unbind();
}

// Only the entry points are cleared. context and contextDeleter_ stay as they are, so the
// destructor can still release a context that was created before a failed check.
void CorvaneLibrary::Unbind() {
  createContext = nullptr;
  deleteContext = nullptr;
  getNNEngineInformation = nullptr;
  getModelInformation = nullptr;
  initializeCorvane = nullptr;
  getCorvaneVersion = nullptr;
  loadModel = nullptr;
  predictByTiles = nullptr;
  predictByTilesFloat = nullptr;
  predictByTilesImageFloat = nullptr;
  predictFloat = nullptr;
  predict2InputsFloat = nullptr;
  predict3InputsFloat = nullptr;
  deallocateModel = nullptr;
  deallocateImage = nullptr;
  getErrorText = nullptr;
  getDeviceNameByIndex = nullptr;
}

bool CorvaneLibrary::Load(void* resourceModule, void* reserved, int requestedVariant, int modelResourceId,
                          std::string dllName, std::vector<std::string> extraLibraries) {
  (void)resourceModule, (void)reserved;
  // An empty libraryFolder_ falls back to the program's own folder.
  const fs::path folder = libraryFolder_.empty() ? platform::GetModuleFolder() : libraryFolder_;
  try {
    return LoadLibraries(folder, requestedVariant, modelResourceId, std::move(dllName), extraLibraries);
  } catch (const fs::filesystem_error& error) {
    // A folder that cannot be read must not end the program: it ends this
    // load, visibly, like any other failure of the loader.
    ShowLibraryErrorWideCaption(kLibraryBoxHeading,
                                ExistenceCheckFailedMessage(error.path1().string(), error.code().message()),
                                folder.string());
    // Only filesystem errors are turned into a box and a false return; any other exception from
    // the loader propagates to the caller.
    return false;
  }
}

// cudaModules is empty for every variant but CUDA, so this loop is then a no-op. A failure returns
// nothing, so Load carries on without CUDA. Handles loaded before the failure stay in
// loadedCudaModules until the destructor unloads them.
void CorvaneLibrary::LoadCudaModules(const fs::path& folder) {
  // The first missing or failing library ends this step: without all of
  // them the CUDA variant cannot run, and one warning says so.
  for (const std::string& name : cudaModules) {
    const fs::path path = folder / name;
    if (!platform::PathExists(path)) {
      ShowLibraryWarningWideText(kLibraryBoxHeading, CudaLibraryMissingMessage(path.string()), kLibraryWarningCaption);
      return;
    }
    const auto loaded = platform::LoadDynamicLibrary(path.string());
    if (!loaded.handle) {
      ShowLibraryWarningWideText(kLibraryBoxHeading, CudaLibraryFailedMessage(path.string(), loaded.errorCode),
                                 kLibraryWarningCaption);
      return;
    }
    loadedCudaModules.push_back(loaded.handle);
  }
}

bool CorvaneLibrary::LoadLibraries(const fs::path& programFolder, int requestedVariant, int modelResourceId,
                                   std::string dllName, const std::vector<std::string>& extraLibraries) {
  const std::string caption = programFolder.string();
  // Only an absolute folder is safe: a relative one would be resolved against
  // the working folder, where anyone could have placed a library.
  if (!programFolder.is_absolute()) {
    // A relative folder is reported with ENOENT as its error number, as if the library had not
    // been found.
    ShowLibraryErrorWideCaption(kLibraryBoxHeading, MainLibraryFailedMessage(ENOENT), caption);
    return false;
  }
  // When a "corvane" subfolder exists, every library named by file name is taken from it;
  // otherwise the program folder itself is used.
  const fs::path folder =
      platform::PathExists(programFolder / "corvane" / "") ? programFolder / "corvane" : programFolder;

  // Any other variant leaves both lists as they were, which is empty for a freshly constructed
  // instance.
  if (requestedVariant == kCorvaneCuda || requestedVariant == kCorvaneCpuOpenCv || requestedVariant == kCorvaneOpenCl) {
    cudaModules = CudaModulesOf(requestedVariant);
    systemDependencies = SystemDependenciesOf(requestedVariant);
  }

  LoadCudaModules(folder);

  // These names carry no folder, so the system loader's own search decides which file is loaded.
  // The first failure ends the load, and the earlier handles are left for the destructor.
  for (const std::string& name : systemDependencies) {
    const auto loaded = platform::LoadDynamicLibrary(name);
    if (!loaded.handle) {
      ShowLibraryWarningWideText(kLibraryBoxHeading, SystemLibraryFailedMessage(name, loaded.errorCode),
                                 kLibraryWarningCaption);
      return false;
    }
    loadedDependencyModules.push_back(loaded.handle);
  }

  // Unlike the system dependencies, extra libraries are loaded by their full path in the library
  // folder.
  for (const std::string& name : extraLibraries) {
    const fs::path path = folder / name;
    const auto loaded = platform::LoadDynamicLibrary(path.string());
    if (!loaded.handle) {
      ShowLibraryWarningWideText(kLibraryBoxHeading, SystemLibraryFailedMessage(path.string(), loaded.errorCode),
                                 kLibraryWarningCaption);
      return false;
    }
    loadedDependencyModules.push_back(loaded.handle);
  }

  // The caller's dllName is always replaced for this variant. A missing OpenCV library only warns:
  // variant then stays unchanged, but the main library is still loaded below.
  if (requestedVariant == kCorvaneCpuOpenCv) {
    dllName = kOpenCvVariantLibraryName;
    const fs::path path = folder / kOpenCvLibraryName;
    if (platform::PathExists(path)) {
      const auto loaded = platform::LoadDynamicLibrary(path.string());
      if (!loaded.handle) {
        ShowLibraryErrorWideCaption(kLibraryBoxHeading, OpenCvLibraryFailedMessage(loaded.errorCode), caption);
        return false;
      }
      opencvModule = loaded.handle;
      variant = kCorvaneCpuOpenCv;
    } else {
      ShowLibraryWarningWideText(kLibraryBoxHeading, OpenCvLibraryMissingMessage(path.string()),
                                 kLibraryWarningCaption);
    }
  }

  // A missing OpenCL main library is only a warning here; the load further down then fails and
  // shows its own error box.
  if (requestedVariant == kCorvaneOpenCl) {
    if (dllName.empty()) dllName = kOpenClLibraryName;
    const fs::path path = folder / dllName;
    if (!platform::PathExists(path))
      ShowLibraryWarningWideText(kLibraryBoxHeading, OpenClLibraryMissingMessage(path.string()),
                                 kLibraryWarningCaption);
    variant = kCorvaneOpenCl;
  }

  // Only the CPU/OpenCV and OpenCL variants go on to load a main library; for any other variant
  // Load returns false at this point.
  if (requestedVariant != kCorvaneCpuOpenCv && requestedVariant != kCorvaneOpenCl) return false;

  // Resource id 0 means no model resource is wanted. For a nonzero id, a lookup that yields no
  // data is an error.
  if (modelResourceId != 0) {
    modelResource = platform::FindEmbeddedResource(modelResourceId);
    if (!HasModelResource()) {
      ShowLibraryErrorWideCaption(kLibraryBoxHeading, ModelResourceMissingMessage(modelResourceId), caption);
      return false;
    }
  }

  // Always the file in the library folder, by its absolute path: a library
  // of the same name in the working folder is never run.
  libraryPath = folder / dllName;
  const auto loaded = platform::LoadDynamicLibrary(libraryPath.string());
  if (!loaded.handle) {
    ShowLibraryErrorWideCaption(kLibraryBoxHeading, MainLibraryFailedMessage(loaded.errorCode), caption);
    return false;
  }
  // mainModule is set only after a successful load, and BindEntryPoints looks up every entry point
  // name in this module.
  mainModule = loaded.handle;
  return true;
}

}  // namespace tarsel
