// The seventeen exported entry points. Each one checks its arguments, takes
// the context's work lock (or, for the texts, only its text lock), clears the
// context's error text and hands the work to the library's own functions; no
// exception leaves through here.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "context.h"
#include "corvane_api.h"
#include "device_choice.h"
#include "information.h"
#include "opencl_devices.h"
#include "prediction.h"
#include "text_copy.h"

#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace corvane {
namespace {

// Why the last createContext failed, for getErrorText without a context.
std::mutex createErrorLock;
std::string createErrorText;

void SetCreateError(std::string text) {
  std::lock_guard guard(createErrorLock);
  createErrorText = std::move(text);
}

std::string DescribeException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Not enough memory.";
  } catch (const std::exception& failure) {
    return std::string("Internal error: ") + failure.what();
  } catch (...) {
    return "Unknown internal error.";
  }
}

// Runs `body` on the context under its work lock, with its error text
// cleared; the text that `body` leaves in its error argument becomes the
// context's error text. Returns `failure` for a null context, when `body`
// throws (the error text then says what happened), and at once, with an error
// text, when a progress callback of a prediction on the same context calls it
// (that prediction holds the lock).
template <typename Result, typename Body>
Result OnWork(CorvaneContext ctx, Result failure, Body&& body) noexcept {
  if (ctx == nullptr) return failure;
  if (ctx->worker.load() == std::this_thread::get_id()) {
    std::lock_guard guard(ctx->texts);
    ctx->errorText = "A progress callback cannot start work on the context whose prediction called it.";
    return failure;
  }
  std::lock_guard guard(ctx->work);
  ctx->worker = std::this_thread::get_id();
  {
    std::lock_guard texts(ctx->texts);
    ctx->errorText.clear();
  }
  std::string error;
  Result result = failure;
  try {
    result = body(*ctx, error);
  } catch (...) {
    error = DescribeException();
    result = failure;
  }
  ctx->worker = std::thread::id();
  std::lock_guard texts(ctx->texts);
  ctx->errorText = std::move(error);
  return result;
}

// Runs `body` on the context under its text lock only, with its error text
// cleared; returns `failure` for a null context or when `body` throws.
template <typename Result, typename Body>
Result OnTexts(CorvaneContext ctx, Result failure, Body&& body) noexcept {
  if (ctx == nullptr) return failure;
  std::lock_guard guard(ctx->texts);
  ctx->errorText.clear();
  try {
    return body(*ctx);
  } catch (...) {
    ctx->errorText = DescribeException();
    return failure;
  }
}

// The device list and the context's choice, waited for before the text lock
// is taken: meanwhile the work of the context (a model's load) goes on.
void WaitForDeviceChoice(CorvaneContext ctx) noexcept {
  if (ctx == nullptr) return;
  try {
    ctx->Device();
  } catch (...) {
    // The texts' own call tries again and reports it.
  }
}

// A failure with its reason kept as the error text.
template <typename Result>
Result Fail(std::string& error, std::string reason, Result failure) {
  error = std::move(reason);
  return failure;
}

InterleavedPixels FloatPixels(const float* pixels, std::int32_t width, std::int32_t height, std::int32_t channels) {
  return InterleavedPixels{pixels, nullptr, width, height, channels};
}

// Tells the texts what model the network now holds.
void DescribeModel(CorvaneContextData& context) {
  ModelDescription model = Describe(context.network);
  std::lock_guard guard(context.texts);
  context.model = std::move(model);
}

// The network of the context on its chosen device, before it runs. Under the
// work lock.
Network& OnDevice(CorvaneContextData& context) {
  const auto& choice = context.Device();
  if (choice.device && context.network.IsLoaded() && !context.network.onOpenCl()) {
    context.network.MoveToDevice(*choice.device);
    DescribeModel(context);
  }
  return context.network;
}

// The tiled prediction behind the three tiled entry points; null on failure.
const float* RunTiled(CorvaneContextData& context, const InterleavedPixels& photo, std::int32_t tileSize,
                      std::int32_t tileStep, std::int32_t tileCount, CorvaneProgressCallback progress, void* user,
                      CorvaneImage& result, std::string& error) {
  PredictByTiles(OnDevice(context), photo, TileArguments{tileSize, tileStep, tileCount}, ProgressReport{progress, user},
                 context.results, result, error);
  return result.data;
}

}  // namespace
}  // namespace corvane

using namespace corvane;

CORVANE_EXPORT CorvaneContext createContext(std::int32_t deviceIndex, const char* instanceName) noexcept {
  try {
    SetCreateError({});
    if (instanceName == nullptr) {
      SetCreateError("No instance name was given.");
      return nullptr;
    }
    if (strnlen(instanceName, CORVANE_INSTANCE_NAME_CAPACITY) >= CORVANE_INSTANCE_NAME_CAPACITY) {
      SetCreateError("The instance name is too long: it must be shorter than " +
                     std::to_string(CORVANE_INSTANCE_NAME_CAPACITY) + " bytes.");
      return nullptr;
    }
    auto context = std::make_unique<CorvaneContextData>();
    context->instanceName = instanceName;
    context->requestedDevice = deviceIndex;
    StartListingOpenClDevices();  // the device is chosen when first needed
    return context.release();
  } catch (...) {
    SetCreateError("Context creation failed: " + DescribeException());
    return nullptr;
  }
}

CORVANE_EXPORT void deleteContext(CorvaneContext ctx) noexcept {
  // The device list is awaited, so that no listing thread is left running in
  // a library that its caller may unload next.
  try {
    OpenClDevices();
  } catch (...) {
    // Deleting the context is all that is asked.
  }
  delete ctx;
}

CORVANE_EXPORT float getCorvaneVersion(CorvaneContext ctx, const void*, const void*, std::int32_t) noexcept {
  return OnTexts(ctx, kInterfaceVersion, [](CorvaneContextData&) { return kInterfaceVersion; });
}

CORVANE_EXPORT bool initializeCorvane(CorvaneContext ctx, const char* settingsFolder, std::int32_t gpuIndex,
                                      char* /*buffer: reserved*/) noexcept {
  return OnTexts(ctx, false, [&](CorvaneContextData& context) {
    context.initialized = true;
    context.settingsFolder = settingsFolder != nullptr ? settingsFolder : "";
    context.requestedGpuIndex = gpuIndex;
    return true;
  });
}

CORVANE_EXPORT bool loadModel(CorvaneContext ctx, const std::uint8_t* modelBytes, std::uint32_t byteCount,
                              const char*, const char*) noexcept {
  return OnWork(ctx, false, [&](CorvaneContextData& context, std::string& error) {
    // Before the device is chosen the network is made for the processor and
    // moves to the device, if it is one, at its first run (OnDevice).
    const auto* device = context.DeviceChosen() && context.Device().device ? &*context.Device().device : nullptr;
    const bool loaded = context.network.Load(modelBytes, byteCount, device, error);
    if (loaded) DescribeModel(context);
    return loaded;
  });
}

CORVANE_EXPORT void deallocateModel(CorvaneContext ctx) noexcept {
  OnWork(ctx, 0, [](CorvaneContextData& context, std::string&) {
    context.network.Release();
    DescribeModel(context);
    return 0;
  });
}

CORVANE_EXPORT void predictByTilesImageFloat(CorvaneImage* result, CorvaneContext ctx, const CorvaneImage* input,
                                             std::int32_t tileSize, std::int32_t tileStep, std::int32_t tileCount,
                                             CorvaneProgressCallback progress, void* user) noexcept {
  if (result != nullptr) *result = CorvaneImage{};
  OnWork(ctx, 0, [&](CorvaneContextData& context, std::string& error) {
    if (result == nullptr) return Fail(error, "No result record was given.", 0);
    if (input == nullptr) return Fail(error, "No image was given.", 0);
    const auto photo = FloatPixels(input->data, input->width, input->height, input->channels);
    RunTiled(context, photo, tileSize, tileStep, tileCount, progress, user, *result, error);
    return 0;
  });
}

CORVANE_EXPORT const float* predictByTilesFloat(CorvaneContext ctx, const float* pixels, std::int32_t width,
                                                std::int32_t height, std::int32_t channels, std::int32_t tileSize,
                                                std::int32_t tileStep, std::int32_t tileCount,
                                                CorvaneProgressCallback progress, void* user) noexcept {
  return OnWork(ctx, static_cast<const float*>(nullptr),
                [&](CorvaneContextData& context, std::string& error) -> const float* {
                  CorvaneImage result{};
                  return RunTiled(context, FloatPixels(pixels, width, height, channels), tileSize, tileStep,
                                  tileCount, progress, user, result, error);
                });
}

CORVANE_EXPORT const std::uint8_t* predictByTiles(CorvaneContext ctx, const std::uint8_t* pixels, std::int32_t width,
                                                  std::int32_t height, std::int32_t channels, std::int32_t tileSize,
                                                  std::int32_t tileStep, std::int32_t tileCount,
                                                  CorvaneProgressCallback progress, void* user) noexcept {
  return OnWork(ctx, static_cast<const std::uint8_t*>(nullptr),
                [&](CorvaneContextData& context, std::string& error) -> const std::uint8_t* {
                     CorvaneImage result{};
                     const InterleavedPixels photo{nullptr, pixels, width, height, channels};
                     if (RunTiled(context, photo, tileSize, tileStep, tileCount, progress, user, result, error) ==
                         nullptr) {
                       return nullptr;
                     }
                     // Truncated, as the program converts its own floats to bytes.
                     const std::size_t count = std::size_t(result.width) * result.height * result.channels;
                     context.results.bytes.resize(count);
                     for (std::size_t i = 0; i < count; ++i) {
                       context.results.bytes[i] = static_cast<std::uint8_t>(result.data[i] * 255.0f);
                     }
                     return context.results.bytes.data();
                   });
}

CORVANE_EXPORT const float* predictFloat(CorvaneContext ctx, const float* pixels, std::int32_t width,
                                         std::int32_t height, std::int32_t channels, bool /*reserved*/) noexcept {
  return OnWork(ctx, static_cast<const float*>(nullptr), [&](CorvaneContextData& context, std::string& error) {
    return PredictWhole(OnDevice(context), {FloatPixels(pixels, width, height, channels)}, context.results, error);
  });
}

CORVANE_EXPORT const float* predict2InputsFloat(CorvaneContext ctx, const float* pixels1, std::int32_t width1,
                                                std::int32_t height1, std::int32_t channels1, const float* pixels2,
                                                std::int32_t width2, std::int32_t height2,
                                                std::int32_t channels2) noexcept {
  return OnWork(ctx, static_cast<const float*>(nullptr), [&](CorvaneContextData& context, std::string& error) {
    return PredictWhole(OnDevice(context),
                        {FloatPixels(pixels1, width1, height1, channels1),
                         FloatPixels(pixels2, width2, height2, channels2)},
                        context.results, error);
  });
}

CORVANE_EXPORT const float* predict3InputsFloat(CorvaneContext ctx, const float* pixels1, std::int32_t width1,
                                                std::int32_t height1, std::int32_t channels1, const float* pixels2,
                                                std::int32_t width2, std::int32_t height2, std::int32_t channels2,
                                                const float* pixels3, std::int32_t width3, std::int32_t height3,
                                                std::int32_t channels3) noexcept {
  return OnWork(ctx, static_cast<const float*>(nullptr), [&](CorvaneContextData& context, std::string& error) {
    return PredictWhole(OnDevice(context),
                        {FloatPixels(pixels1, width1, height1, channels1),
                         FloatPixels(pixels2, width2, height2, channels2),
                         FloatPixels(pixels3, width3, height3, channels3)},
                        context.results, error);
  });
}

CORVANE_EXPORT void deallocateImage(CorvaneContext ctx) noexcept {
  OnWork(ctx, 0, [](CorvaneContextData& context, std::string&) {
    context.results.Release();
    return 0;
  });
}

CORVANE_EXPORT void getErrorText(CorvaneContext ctx, char* buffer, std::int32_t capacity) noexcept {
  if (buffer == nullptr || capacity <= 0) return;
  const auto size = static_cast<std::size_t>(std::min<std::int32_t>(capacity, CORVANE_ERROR_TEXT_CAPACITY));
  if (ctx == nullptr) {
    std::lock_guard guard(createErrorLock);
    CopyText(createErrorText, buffer, size);
    return;
  }
  std::lock_guard guard(ctx->texts);
  CopyText(ctx->errorText, buffer, size);
}

CORVANE_EXPORT void getNNEngineInformation(CorvaneContext ctx, const char* productName, char* text,
                                           std::int32_t* deviceCount) noexcept {
  WaitForDeviceChoice(ctx);
  OnTexts(ctx, 0, [&](CorvaneContextData& context) {
    const auto& devices = OpenClDevices();
    if (deviceCount != nullptr) *deviceCount = static_cast<std::int32_t>(devices.size());
    if (text != nullptr) {
      CopyText(EngineInformation(productName != nullptr ? productName : "", context, devices, context.Device()), text,
               CORVANE_ENGINE_TEXT_CAPACITY);
    }
    return 0;
  });
}

CORVANE_EXPORT const char* getDeviceNameByIndex(CorvaneContext ctx, std::int32_t index) noexcept {
  WaitForDeviceChoice(ctx);
  return OnTexts(ctx, static_cast<const char*>(nullptr), [&](CorvaneContextData&) -> const char* {
    const auto& devices = OpenClDevices();
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return nullptr;
    return devices[index].name.c_str();
  });
}

CORVANE_EXPORT void getModelInformation(CorvaneContext ctx, const char* productName, std::int32_t modelIndex,
                                        char* text) noexcept {
  OnTexts(ctx, 0, [&](CorvaneContextData& context) {
    if (text == nullptr) return Fail(context.errorText, "No text buffer was given.", 0);
    if (modelIndex != 0) {
      CopyText("", text, CORVANE_MODEL_TEXT_CAPACITY);
      return Fail(context.errorText,
                  "There is no model " + std::to_string(modelIndex) + ": a context holds one model, 0.", 0);
    }
    CopyText(ModelInformation(productName != nullptr ? productName : "", context.model), text,
             CORVANE_MODEL_TEXT_CAPACITY);
    return 0;
  });
}

// Each entry point has exactly the type that the interface header gives it.
[[maybe_unused]] static constexpr CorvaneCreateContextFn kCreateContext = &createContext;
[[maybe_unused]] static constexpr CorvaneDeleteContextFn kDeleteContext = &deleteContext;
[[maybe_unused]] static constexpr CorvaneGetVersionFn kGetVersion = &getCorvaneVersion;
[[maybe_unused]] static constexpr CorvaneInitializeFn kInitialize = &initializeCorvane;
[[maybe_unused]] static constexpr CorvaneLoadModelFn kLoadModel = &loadModel;
[[maybe_unused]] static constexpr CorvaneDeallocateModelFn kDeallocateModel = &deallocateModel;
[[maybe_unused]] static constexpr CorvanePredictByTilesImageFloatFn kPredictImage = &predictByTilesImageFloat;
[[maybe_unused]] static constexpr CorvanePredictByTilesFloatFn kPredictTilesFloat = &predictByTilesFloat;
[[maybe_unused]] static constexpr CorvanePredictByTilesFn kPredictTiles = &predictByTiles;
[[maybe_unused]] static constexpr CorvanePredictFloatFn kPredictFloat = &predictFloat;
[[maybe_unused]] static constexpr CorvanePredict2InputsFloatFn kPredict2 = &predict2InputsFloat;
[[maybe_unused]] static constexpr CorvanePredict3InputsFloatFn kPredict3 = &predict3InputsFloat;
[[maybe_unused]] static constexpr CorvaneDeallocateImageFn kDeallocateImage = &deallocateImage;
[[maybe_unused]] static constexpr CorvaneGetErrorTextFn kGetErrorText = &getErrorText;
[[maybe_unused]] static constexpr CorvaneGetNNEngineInformationFn kEngineInformation = &getNNEngineInformation;
[[maybe_unused]] static constexpr CorvaneGetDeviceNameByIndexFn kDeviceName = &getDeviceNameByIndex;
[[maybe_unused]] static constexpr CorvaneGetModelInformationFn kModelInformation = &getModelInformation;
