// One loaded instance of the inference library, serving one model: the main
// library with the libraries it depends on, the resource that holds the
// model, the bound entry points and the library context.
//
// Life of an instance: constructed empty by the engine's initialisation,
// loaded once (Load), bound once (BindEntryPoints), destroyed by the engine.
// Every failure of Load and BindEntryPoints has shown its message box before
// false is returned. Everything runs on the thread that loads the libraries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "corvane_api.h"
#include "platform/dynamic_library.h"

namespace tarsel {

class CorvaneLibrary {
 public:
  // `libraryFolder` is where the main library is looked for (in its
  // "corvane" subfolder when there is one); empty means the program's own
  // folder. It is never taken from the environment or the working folder.
  CorvaneLibrary(std::int32_t deviceIndex, const char* instanceName, std::filesystem::path libraryFolder = {});
  ~CorvaneLibrary();
  CorvaneLibrary(const CorvaneLibrary&) = delete;
  CorvaneLibrary& operator=(const CorvaneLibrary&) = delete;

  // Loads the libraries of `variant` and then the main library, and finds the
  // model's resource (none for id 0). `resourceModule` and `reserved` are not
  // used: the resources are built into the program. `dllName` is a file name
  // in the library folder; empty gives the OpenCL variant's default. True
  // when the main library is loaded.
  bool Load(void* resourceModule, void* reserved, int variant, int modelResourceId, std::string dllName,
            std::vector<std::string> extraLibraries);

  // Looks up the entry points, creates the context and, unless skipCheck,
  // checks that every entry point is there and that the version is 1.2.
  bool BindEntryPoints(bool skipCheck);

  // Clears every entry point; loaded libraries stay loaded.
  void Unbind();

  // The library's last error text, at most min(maxLength, 2048) bytes; empty
  // when there is none or getErrorText is not exported.
  std::string GetErrorText(std::int32_t maxLength) const;
  // The library's description of the loaded model; empty without a context.
  std::string GetModelInformation(const char* productName, std::int32_t index) const;
  // The engine's information text (when `text` is not null) and device count;
  // both are left as they are without a context.
  void GetEngineInformation(const char* productName, std::string* text, std::int32_t* deviceCount) const;

  // loadModel on the context with `blob`; false when it refuses the blob or
  // when there is no context or no loadModel to call.
  bool LoadModelBlob(const std::vector<std::uint8_t>& blob);
  // deallocateModel on the context, when both exist; an exception from the
  // library is caught and ignored, since the caller moves on either way.
  void DeallocateModelQuietly();

  bool HasModelResource() const { return modelResource.data() != nullptr; }

  // Path of the main library as handed to the system loader.
  std::filesystem::path libraryPath;
  // Bytes of the model's resource; none until found.
  std::span<const std::uint8_t> modelResource;

  CorvaneCreateContextFn createContext = nullptr;
  CorvaneDeleteContextFn deleteContext = nullptr;
  CorvaneGetNNEngineInformationFn getNNEngineInformation = nullptr;
  CorvaneGetModelInformationFn getModelInformation = nullptr;
  CorvaneInitializeFn initializeCorvane = nullptr;
  CorvaneGetVersionFn getCorvaneVersion = nullptr;
  CorvaneLoadModelFn loadModel = nullptr;
  CorvanePredictByTilesFn predictByTiles = nullptr;
  CorvanePredictByTilesFloatFn predictByTilesFloat = nullptr;
  CorvanePredictByTilesImageFloatFn predictByTilesImageFloat = nullptr;
  CorvanePredictFloatFn predictFloat = nullptr;
  CorvanePredict2InputsFloatFn predict2InputsFloat = nullptr;
  CorvanePredict3InputsFloatFn predict3InputsFloat = nullptr;
  CorvaneDeallocateModelFn deallocateModel = nullptr;
  CorvaneDeallocateImageFn deallocateImage = nullptr;
  CorvaneGetErrorTextFn getErrorText = nullptr;
  CorvaneGetDeviceNameByIndexFn getDeviceNameByIndex = nullptr;

  CorvaneContext context = nullptr;
  std::int32_t deviceIndex = 0;
  std::string instanceName;
  int variant = 0;  // CorvaneVariant actually loaded
  std::vector<std::string> cudaModules;
  std::vector<std::string> systemDependencies;
  std::vector<platform::LibraryHandle> loadedCudaModules;
  std::vector<platform::LibraryHandle> loadedDependencyModules;
  platform::LibraryHandle opencvModule = nullptr;
  platform::LibraryHandle mainModule = nullptr;

 private:
  bool LoadLibraries(const std::filesystem::path& programFolder, int variant, int modelResourceId, std::string dllName,
                     const std::vector<std::string>& extraLibraries);
  void LoadCudaModules(const std::filesystem::path& folder);
  bool AllEntryPointsBound() const;

  std::filesystem::path libraryFolder_;
  // deleteContext as bound, kept through Unbind so that a context created
  // before a failed check is still released.
  CorvaneDeleteContextFn contextDeleter_ = nullptr;
};

}  // namespace tarsel
