/*
 * Tests the inference library's contexts through the entry points that Corvane() binds. They cover
 * several kinds of behaviour: creating a context for any device index, refusing instance names,
 * the error text that the next call clears and that getErrorText cuts to any buffer, calls made
 * with a null context, and the engine and model information texts. Every context lives in a
 * ContextHandle, so it is deleted when its test ends. The last test runs a prediction on a
 * detached thread whose progress callback uses the same context, and it ends the process if that
 * prediction has not finished within a minute.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "corvane_test_support.h"

namespace tarsel::test {
namespace {

// The program keeps a device index in its settings that may be stale; the
// library must still give a context, so that the program can reset it.
TEST(CorvaneContexts, AnyDeviceIndexGivesAContext) {
  // The indexes include a negative one and one far past any device count, and each must still give
  // a context; on failure the null-context text shows why.
  for (int index : {0, 1, 7, 1000, -1}) {
    ContextHandle context(Corvane().createContext(index, "Tarsel"));
    EXPECT_NE(context, nullptr) << index << ": " << Corvane().ErrorText(nullptr);
  }
}

TEST(CorvaneContexts, RefusedNamesAreExplainedWithoutAContext) {
  const CorvaneFunctions& corvane = Corvane();
  // A name of capacity minus one characters is the longest that fits with its NUL, so it is
  // accepted and one more is refused; with a capacity of 64, 63 characters pass and 64 do not.
  const std::string longest(CORVANE_INSTANCE_NAME_CAPACITY - 1, 'n');
  const std::string tooLong(CORVANE_INSTANCE_NAME_CAPACITY, 'n');

  EXPECT_EQ(corvane.createContext(0, tooLong.c_str()), nullptr);
  // A refused creation leaves its reason in the null-context text, the text of the last
  // createContext.
  EXPECT_NE(corvane.ErrorText(nullptr).find("too long"), std::string::npos) << corvane.ErrorText(nullptr);
  EXPECT_EQ(corvane.createContext(0, nullptr), nullptr);
  EXPECT_FALSE(corvane.ErrorText(nullptr).empty());

  ContextHandle context(corvane.createContext(0, longest.c_str()));
  EXPECT_NE(context, nullptr);
  // A successful creation clears the text that the refused calls left before it.
  EXPECT_EQ(corvane.ErrorText(nullptr), "");
}

TEST(CorvaneContexts, ErrorTextIsClearedByTheNextCall) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  const std::uint8_t garbage[] = {1, 2, 3};
  // Three bytes are no model, so the load fails and leaves text on the context.
  ASSERT_FALSE(corvane.loadModel(context.get(), garbage, sizeof garbage, "", ""));
  ASSERT_FALSE(corvane.ErrorText(context.get()).empty());
  // Reading the text does not clear it; the next call does, whatever it is.
  ASSERT_FALSE(corvane.ErrorText(context.get()).empty());
  std::int32_t devices = -1;
  // Only the device count is asked for, with a null text buffer; this call succeeds, and that
  // alone clears the text.
  corvane.getNNEngineInformation(context.get(), "Tarsel", nullptr, &devices);
  EXPECT_EQ(corvane.ErrorText(context.get()), "");

  CorvaneImage empty{};
  CorvaneImage result{};
  // A zeroed image with null data fails and sets the text again, so that the successful
  // predictFloat after it can be seen to clear it.
  corvane.predictByTilesImageFloat(&result, context.get(), &empty, 640, 448, 1, nullptr, nullptr);
  ASSERT_FALSE(corvane.ErrorText(context.get()).empty());
  Photo photo(256, 256, 3, 0.5f);
  EXPECT_NE(corvane.predictFloat(context.get(), photo.values.data(), 256, 256, 3, false), nullptr);
  EXPECT_EQ(corvane.ErrorText(context.get()), "");
}

// Texts are cut to the caller's buffer and always end in NUL.
TEST(CorvaneContexts, ErrorTextFitsAnyBuffer) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  CorvaneImage result{};
  // A null input image is enough to give the context an error text longer than five characters to
  // cut.
  corvane.predictByTilesImageFloat(&result, context.get(), nullptr, 640, 448, 1, nullptr, nullptr);
  const std::string full = corvane.ErrorText(context.get());
  ASSERT_GT(full.size(), 5u);
  // The expected length is min(full size, capacity - 1): capacity 1 keeps only the NUL, 2 keeps
  // one character, 6 keeps five characters of the longer text, and 5000 keeps the whole text.
  for (int capacity : {1, 2, 6, 5000}) {
    char buffer[5000];
    // The 'X' fill means std::string(buffer) only stops where the library really wrote a NUL.
    std::memset(buffer, 'X', sizeof buffer);
    corvane.getErrorText(context.get(), buffer, capacity);
    const std::size_t expected = std::min<std::size_t>(full.size(), capacity - 1);
    EXPECT_EQ(std::string(buffer), full.substr(0, expected)) << capacity;
  }
  char untouched = 'X';
  // With capacity 0 the library must write nothing, not even a NUL.
  corvane.getErrorText(context.get(), &untouched, 0);
  EXPECT_EQ(untouched, 'X');
}

TEST(CorvaneContexts, CallsWithoutAContextFailQuietly) {
  const CorvaneFunctions& corvane = Corvane();
  const auto model = ModelBytes(kFaceSizeModel);
  EXPECT_FALSE(corvane.loadModel(nullptr, model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
  EXPECT_FALSE(corvane.initializeCorvane(nullptr, "Lumevo Tarsel", 0, nullptr));
  EXPECT_EQ(corvane.getDeviceNameByIndex(nullptr, 0), nullptr);
  Photo photo(256, 256, 3, 0.5f);
  EXPECT_EQ(corvane.predictFloat(nullptr, photo.values.data(), 256, 256, 3, false), nullptr);
  CorvaneImage input = photo.Record();
  // The result starts with non-zero fields and a live pointer, so the test can see the failed call
  // reset it to empty.
  CorvaneImage result{7, 7, 7, photo.values.data()};
  corvane.predictByTilesImageFloat(&result, nullptr, &input, 640, 448, 1, nullptr, nullptr);
  EXPECT_EQ(result.data, nullptr);
  EXPECT_EQ(result.width, 0);
  // Freeing and deleting with null must simply return.
  corvane.deallocateImage(nullptr);
  corvane.deallocateModel(nullptr);
  corvane.deleteContext(nullptr);
}

TEST(CorvaneContexts, InitializationIsRecordedAndLeavesTheBufferAlone) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  char buffer[1024] = {};
  // The whole 1024-byte buffer is compared afterwards, so any byte written into it fails the test.
  EXPECT_TRUE(corvane.initializeCorvane(context.get(), "Lumevo Tarsel", 3, buffer));
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
  EXPECT_EQ(corvane.ErrorText(context.get()), "");
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  corvane.getNNEngineInformation(context.get(), "Lumevo Tarsel", text, nullptr);
  // The requested device index and the settings folder passed here come back as lines of the
  // engine text.
  EXPECT_NE(std::string(text).find("Requested device: 3\nSettings folder: Lumevo Tarsel\n"), std::string::npos) << text;
}

TEST(CorvaneContexts, EngineInformationIsKeyValueLines) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext("Tarsel");
  ASSERT_NE(context, nullptr);
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  // The 'X' fill makes the size check below prove that a NUL lies within the buffer.
  std::memset(text, 'X', sizeof text);
  std::int32_t devices = -1;
  corvane.getNNEngineInformation(context.get(), "Lumevo Tarsel", text, &devices);
  const std::string info = text;
  ASSERT_LT(info.size(), sizeof text);
  EXPECT_NE(info.find("Product: Lumevo Tarsel\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Devices: " + std::to_string(devices) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Instance: Tarsel\n"), std::string::npos) << info;
  std::size_t start = 0;
  // Each line ended by '\n' must hold ": "; a trailing piece without a line end is not checked.
  for (std::size_t end; (end = info.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = info.substr(start, end - start);
    EXPECT_NE(line.find(": "), std::string::npos) << line;
  }
}

TEST(CorvaneContexts, ModelInformationDescribesTheLoadedModel) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext("Tarsel");
  ASSERT_NE(context, nullptr);
  char text[CORVANE_MODEL_TEXT_CAPACITY];
  // Before any model is loaded, index 0 reports that none is loaded.
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  EXPECT_NE(std::string(text).find("Model: none loaded"), std::string::npos) << text;

  const auto model = ModelBytes(kTarselModel);
  ASSERT_TRUE(corvane.loadModel(context.get(), model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  const std::string info = text;
  EXPECT_NE(info.find("Input 0: input float [1, 3, height, width]\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Output 0: AddRGB/add float [1, 4, height, width]\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Size: " + std::to_string(model.size()) + " bytes\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Reach: 11 pixels\n"), std::string::npos) << info;
  EXPECT_EQ(corvane.ErrorText(context.get()), "");

  // Index 1 gives an empty text and leaves an error on the context.
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 1, text);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(corvane.ErrorText(context.get()).empty());

  // After deallocation the context reports no model again.
  corvane.deallocateModel(context.get());
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  EXPECT_NE(std::string(text).find("Model: none loaded"), std::string::npos) << text;
}

// What a progress callback found when it used the context whose prediction
// called it.
struct CallbackVisit {
  // The context whose prediction calls the callback; it must be set before the prediction starts.
  CorvaneContext ctx = nullptr;
  int calls = 0;
  // The sentinel tells a callback that never ran apart from one that read an empty text.
  std::string errorText = "not read";
  std::string engineText;
  std::string modelText;
  const char* deviceName = nullptr;
  float version = 0.0f;
  bool workRefused = false;
  std::string refusal;
};

// It returns false on every call, yet the test expects the prediction to go on and end with a
// result.
bool UseTheContextFromTheCallback(void* user, float) {
  auto& visit = *static_cast<CallbackVisit*>(user);
  const CorvaneFunctions& corvane = Corvane();
  // The first call sees the text that the prediction cleared.
  if (visit.calls == 0) visit.errorText = corvane.ErrorText(visit.ctx);
  char engine[CORVANE_ENGINE_TEXT_CAPACITY];
  corvane.getNNEngineInformation(visit.ctx, "Tarsel", engine, nullptr);
  visit.engineText = engine;
  char model[CORVANE_MODEL_TEXT_CAPACITY];
  corvane.getModelInformation(visit.ctx, "Tarsel", 0, model);
  visit.modelText = model;
  visit.deviceName = corvane.getDeviceNameByIndex(visit.ctx, 0);
  visit.version = corvane.getCorvaneVersion(visit.ctx, nullptr, nullptr, 0);
  // Work on the same context would wait for the prediction that called the
  // callback: it is refused at once instead.
  std::vector<float> pixels(256 * 256 * 3, 0.5f);
  // Starting a prediction on the context that is already predicting must return null at once
  // instead of waiting.
  visit.workRefused = corvane.predictFloat(visit.ctx, pixels.data(), 256, 256, 3, false) == nullptr;
  // The refusal text is read right away, before any other call clears it; the test expects it to
  // mention the progress callback.
  visit.refusal = corvane.ErrorText(visit.ctx);
  // It is counted last, so the error text is captured only on the first call.
  ++visit.calls;
  return false;
}

// The texts can be read from a progress callback; the prediction goes on and
// ends normally. A lock held by the prediction would leave it waiting for
// itself, so it runs on a thread that is given a minute.
TEST(CorvaneContexts, AProgressCallbackMayReadTheContextsTexts) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kTarselModel);
  ASSERT_NE(context, nullptr);
  Photo photo = RandomPhoto(120, 90, 3, 2);
  CallbackVisit visit;
  visit.ctx = context.get();
  CorvaneImage input = photo.Record(), result{};
  // A packaged_task gives a future that can be waited on with a limit; the thread is detached
  // because a hung thread could never be joined.
  std::packaged_task<void()> predict([&] {
    // With 64 and 32 against a 120 by 90 photo, the test expects the callback to run at least
    // twice.
    corvane.predictByTilesImageFloat(&result, context.get(), &input, 64, 32, -1, UseTheContextFromTheCallback, &visit);
  });
  std::future<void> done = predict.get_future();
  std::thread(std::move(predict)).detach();
  if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the prediction waits for its own progress callback";
    // _Exit skips destructors, which would otherwise delete the context that the hung thread still
    // uses.
    std::_Exit(1);  // the waiting thread cannot be ended otherwise
  }
  EXPECT_NE(result.data, nullptr) << corvane.ErrorText(context.get());
  // The refusal inside the callback leaves no text once the prediction has ended.
  EXPECT_EQ(corvane.ErrorText(context.get()), "");
  ASSERT_GE(visit.calls, 2);
  EXPECT_EQ(visit.errorText, "");
  EXPECT_NE(visit.engineText.find("Instance: Tarsel\n"), std::string::npos) << visit.engineText;
  EXPECT_NE(visit.modelText.find("Output 0: AddRGB/add"), std::string::npos) << visit.modelText;
  EXPECT_NE(visit.deviceName, nullptr);
  // The version is a float, so it is compared within a tolerance.
  EXPECT_NEAR(visit.version, 1.2f, 0.0005f);
  EXPECT_TRUE(visit.workRefused);
  EXPECT_NE(visit.refusal.find("progress callback"), std::string::npos) << visit.refusal;
}

}  // namespace
}  // namespace tarsel::test
