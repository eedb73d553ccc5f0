// The inference library bound the way the program binds it: dlopen of
// bin/corvane/libcorvanecl.so and dlsym of each entry point by name.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "corvane_api.h"

namespace tarsel::test {

struct CorvaneFunctions {
  void* handle = nullptr;
  CorvaneCreateContextFn createContext = nullptr;
  CorvaneDeleteContextFn deleteContext = nullptr;
  CorvaneLoadModelFn loadModel = nullptr;
  CorvaneDeallocateModelFn deallocateModel = nullptr;
  CorvanePredictByTilesFloatFn predictByTilesFloat = nullptr;
  CorvanePredictByTilesImageFloatFn predictByTilesImageFloat = nullptr;
  CorvanePredictByTilesFn predictByTiles = nullptr;
  CorvanePredictFloatFn predictFloat = nullptr;
  CorvanePredict2InputsFloatFn predict2InputsFloat = nullptr;
  CorvanePredict3InputsFloatFn predict3InputsFloat = nullptr;
  CorvaneDeallocateImageFn deallocateImage = nullptr;
  CorvaneGetNNEngineInformationFn getNNEngineInformation = nullptr;
  CorvaneGetModelInformationFn getModelInformation = nullptr;
  CorvaneInitializeFn initializeCorvane = nullptr;
  CorvaneGetVersionFn getCorvaneVersion = nullptr;
  CorvaneGetErrorTextFn getErrorText = nullptr;
  CorvaneGetDeviceNameByIndexFn getDeviceNameByIndex = nullptr;

  // Loads the library from `path` and binds every entry point. False, with
  // `error` naming what failed, when the library or an entry point is missing.
  bool Open(const std::filesystem::path& path, std::string& error) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = dlerror();
      return false;
    }
    bool complete = true;
    auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      if (function == nullptr) {
        error += std::string(error.empty() ? "" : ", ") + name;
        complete = false;
      }
    };
    bind(createContext, "createContext");
    bind(deleteContext, "deleteContext");
    bind(loadModel, "loadModel");
    bind(deallocateModel, "deallocateModel");
    bind(predictByTilesFloat, "predictByTilesFloat");
    bind(predictByTilesImageFloat, "predictByTilesImageFloat");
    bind(predictByTiles, "predictByTiles");
    bind(predictFloat, "predictFloat");
    bind(predict2InputsFloat, "predict2InputsFloat");
    bind(predict3InputsFloat, "predict3InputsFloat");
    bind(deallocateImage, "deallocateImage");
    bind(getNNEngineInformation, "getNNEngineInformation");
    bind(getModelInformation, "getModelInformation");
    bind(initializeCorvane, "initializeCorvane");
    bind(getCorvaneVersion, "getCorvaneVersion");
    bind(getErrorText, "getErrorText");
    bind(getDeviceNameByIndex, "getDeviceNameByIndex");
    if (!complete) error = "missing entry points: " + error;
    return complete;
  }

  void Close() {
    if (handle != nullptr) dlclose(handle);
    *this = CorvaneFunctions{};
  }

  // The last error text of `ctx` (null: of the last createContext).
  std::string ErrorText(CorvaneContext ctx) const {
    char text[CORVANE_ERROR_TEXT_CAPACITY];
    text[0] = 'X';  // the library must overwrite it
    getErrorText(ctx, text, sizeof text);
    return text;
  }
};

}  // namespace tarsel::test
