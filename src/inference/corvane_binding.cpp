// Binding of an inference-library instance (entry points by exported name,
// the context, the completeness and version checks) and the guarded calls
// the program makes through the bound entry points.
#include <algorithm>
#include <array>
#include <cmath>

#include "inference/corvane_library.h"
#include "inference/library_messages.h"
#include "platform/message_box.h"

namespace tarsel {

namespace {

constexpr float kRequiredVersion = 1.2f;
constexpr float kVersionTolerance = 0.0005f;

template <typename Function>
void BindEntryPoint(platform::LibraryHandle module, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(platform::FindLibrarySymbol(module, name));
}

void ShowBindingError(const std::string& message) {
  ShowMessageOnThread(kLibraryBoxHeading, message, kBindingErrorCaption);
}

// A library-filled text up to its first NUL, never past the buffer's end.
template <std::size_t N>
std::string TextOf(std::array<char, N>& buffer) {
  buffer.back() = '\0';
  return buffer.data();
}

}  // namespace

bool CorvaneLibrary::AllEntryPointsBound() const {
  return createContext && deleteContext && getNNEngineInformation && getModelInformation && initializeCorvane &&
         getCorvaneVersion && loadModel && predictByTiles && predictByTilesFloat && predictByTilesImageFloat &&
         predictFloat && predict2InputsFloat && predict3InputsFloat && deallocateModel && deallocateImage &&
         getErrorText && getDeviceNameByIndex;
}

bool CorvaneLibrary::BindEntryPoints(bool skipCheck) {
  BindEntryPoint(mainModule, "createContext", createContext);
  BindEntryPoint(mainModule, "deleteContext", deleteContext);
  BindEntryPoint(mainModule, "loadModel", loadModel);
  BindEntryPoint(mainModule, "deallocateModel", deallocateModel);
  BindEntryPoint(mainModule, "predictByTilesFloat", predictByTilesFloat);
  BindEntryPoint(mainModule, "predictByTilesImageFloat", predictByTilesImageFloat);
  BindEntryPoint(mainModule, "predictByTiles", predictByTiles);
  BindEntryPoint(mainModule, "predictFloat", predictFloat);
  BindEntryPoint(mainModule, "predict2InputsFloat", predict2InputsFloat);
  BindEntryPoint(mainModule, "predict3InputsFloat", predict3InputsFloat);
  BindEntryPoint(mainModule, "deallocateImage", deallocateImage);
  BindEntryPoint(mainModule, "getNNEngineInformation", getNNEngineInformation);
  BindEntryPoint(mainModule, "getModelInformation", getModelInformation);
  BindEntryPoint(mainModule, "initializeCorvane", initializeCorvane);
  BindEntryPoint(mainModule, "getCorvaneVersion", getCorvaneVersion);
  BindEntryPoint(mainModule, "getErrorText", getErrorText);
  BindEntryPoint(mainModule, "getDeviceNameByIndex", getDeviceNameByIndex);
  if (deleteContext) contextDeleter_ = deleteContext;

  if (createContext && !context) {
    std::array<char, CORVANE_INSTANCE_NAME_CAPACITY> name{};
    // The library takes the name in a fixed buffer; a longer one would be
    // cut short or overrun it, so it never reaches the library.
    if (instanceName.size() >= name.size()) {
      ShowBindingError(ContextCreationFailedMessage("The model name is " + std::to_string(instanceName.size()) +
                                                        " bytes long; it must be shorter than " +
                                                        std::to_string(name.size()) + " bytes.",
                                                    instanceName));
      return false;
    }
    std::copy(instanceName.begin(), instanceName.end(), name.begin());
    context = createContext(deviceIndex, name.data());
    if (getErrorText) {
      const std::string errorText = GetErrorText(CORVANE_ERROR_TEXT_CAPACITY);
      if (!context) {
        ShowBindingError(ContextCreationFailedMessage(errorText, instanceName));
        return false;
      }
    }
  }
  if (!context) {
    ShowBindingError(NoContextMessage(libraryPath.string()));
    return false;
  }
  if (skipCheck) return true;

  if (!AllEntryPointsBound()) {
    ShowBindingError(EntryPointMissingMessage(libraryPath.string()));
    Unbind();
    return false;
  }
  const float version = getCorvaneVersion(context, nullptr, nullptr, 0);
  // A version that is not a number compares false and passes: only a
  // measurable difference rejects the library.
  if (std::fabs(version - kRequiredVersion) > kVersionTolerance) {
    ShowBindingError(WrongVersionMessage(libraryPath.string()));
    Unbind();
    return false;
  }
  return true;
}

bool CorvaneLibrary::LoadModelBlob(const std::vector<std::uint8_t>& blob) {
  if (!loadModel || !context) return false;
  return loadModel(context, blob.data(), static_cast<std::uint32_t>(blob.size()), "", "");
}

void CorvaneLibrary::DeallocateModelQuietly() {
  // Without a context there is no model, and a library need not accept a
  // context it never made.
  if (!deallocateModel || !context) return;
  try {
    deallocateModel(context);
  } catch (...) {
    // Nothing to do: the model is replaced or the instance destroyed next.
  }
}

std::string CorvaneLibrary::GetErrorText(std::int32_t maxLength) const {
  if (!getErrorText) return {};
  std::array<char, CORVANE_ERROR_TEXT_CAPACITY> buffer{};
  const std::int32_t capacity = std::min<std::int32_t>(maxLength, CORVANE_ERROR_TEXT_CAPACITY);
  getErrorText(context, buffer.data(), capacity);
  // Nothing beyond the capacity the library was given is read.
  buffer[std::max(capacity, 1) - 1] = '\0';
  return TextOf(buffer);
}

std::string CorvaneLibrary::GetModelInformation(const char* productName, std::int32_t index) const {
  if (!getModelInformation || !context) return {};
  std::array<char, CORVANE_MODEL_TEXT_CAPACITY> buffer{};
  getModelInformation(context, productName, index, buffer.data());
  return TextOf(buffer);
}

void CorvaneLibrary::GetEngineInformation(const char* productName, std::string* text, std::int32_t* deviceCount) const {
  if (!getNNEngineInformation || !context) return;
  std::array<char, CORVANE_ENGINE_TEXT_CAPACITY> buffer{};
  getNNEngineInformation(context, productName, text ? buffer.data() : nullptr, deviceCount);
  if (text) *text = TextOf(buffer);
}

}  // namespace tarsel
