#include <gtest/gtest.h>

#include <cstring>

#include "corvane_test_support.h"

namespace tarsel::test {
namespace {

// The program keeps a device index in its settings that may be stale; the
// library must still give a context, so that the program can reset it.
TEST(CorvaneContexts, AnyDeviceIndexGivesAContext) {
  for (int index : {0, 1, 7, 1000, -1}) {
    ContextHandle context(Corvane().createContext(index, "Tarsel"));
    EXPECT_NE(context, nullptr) << index << ": " << Corvane().ErrorText(nullptr);
  }
}

TEST(CorvaneContexts, RefusedNamesAreExplainedWithoutAContext) {
  const CorvaneFunctions& corvane = Corvane();
  const std::string longest(CORVANE_INSTANCE_NAME_CAPACITY - 1, 'n');
  const std::string tooLong(CORVANE_INSTANCE_NAME_CAPACITY, 'n');

  EXPECT_EQ(corvane.createContext(0, tooLong.c_str()), nullptr);
  EXPECT_NE(corvane.ErrorText(nullptr).find("too long"), std::string::npos) << corvane.ErrorText(nullptr);
  EXPECT_EQ(corvane.createContext(0, nullptr), nullptr);
  EXPECT_FALSE(corvane.ErrorText(nullptr).empty());

  ContextHandle context(corvane.createContext(0, longest.c_str()));
  EXPECT_NE(context, nullptr);
  EXPECT_EQ(corvane.ErrorText(nullptr), "");
}

TEST(CorvaneContexts, ErrorTextIsClearedByTheNextCall) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = ContextWithModel(kFaceSizeModel);
  ASSERT_NE(context, nullptr);
  const std::uint8_t garbage[] = {1, 2, 3};
  ASSERT_FALSE(corvane.loadModel(context.get(), garbage, sizeof garbage, "", ""));
  ASSERT_FALSE(corvane.ErrorText(context.get()).empty());
  // Reading the text does not clear it; the next call does, whatever it is.
  ASSERT_FALSE(corvane.ErrorText(context.get()).empty());
  std::int32_t devices = -1;
  corvane.getNNEngineInformation(context.get(), "Tarsel", nullptr, &devices);
  EXPECT_EQ(corvane.ErrorText(context.get()), "");

  CorvaneImage empty{};
  CorvaneImage result{};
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
  corvane.predictByTilesImageFloat(&result, context.get(), nullptr, 640, 448, 1, nullptr, nullptr);
  const std::string full = corvane.ErrorText(context.get());
  ASSERT_GT(full.size(), 5u);
  for (int capacity : {1, 2, 6, 5000}) {
    char buffer[5000];
    std::memset(buffer, 'X', sizeof buffer);
    corvane.getErrorText(context.get(), buffer, capacity);
    const std::size_t expected = std::min<std::size_t>(full.size(), capacity - 1);
    EXPECT_EQ(std::string(buffer), full.substr(0, expected)) << capacity;
  }
  char untouched = 'X';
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
  CorvaneImage result{7, 7, 7, photo.values.data()};
  corvane.predictByTilesImageFloat(&result, nullptr, &input, 640, 448, 1, nullptr, nullptr);
  EXPECT_EQ(result.data, nullptr);
  EXPECT_EQ(result.width, 0);
  corvane.deallocateImage(nullptr);
  corvane.deallocateModel(nullptr);
  corvane.deleteContext(nullptr);
}

TEST(CorvaneContexts, InitializationIsRecordedAndLeavesTheBufferAlone) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  char buffer[1024] = {};
  EXPECT_TRUE(corvane.initializeCorvane(context.get(), "Lumevo Tarsel", 3, buffer));
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
  EXPECT_EQ(corvane.ErrorText(context.get()), "");
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  corvane.getNNEngineInformation(context.get(), "Lumevo Tarsel", text, nullptr);
  EXPECT_NE(std::string(text).find("Requested device: 3\nSettings folder: Lumevo Tarsel\n"), std::string::npos) << text;
}

TEST(CorvaneContexts, EngineInformationIsKeyValueLines) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext("Tarsel");
  ASSERT_NE(context, nullptr);
  char text[CORVANE_ENGINE_TEXT_CAPACITY];
  std::memset(text, 'X', sizeof text);
  std::int32_t devices = -1;
  corvane.getNNEngineInformation(context.get(), "Lumevo Tarsel", text, &devices);
  const std::string info = text;
  ASSERT_LT(info.size(), sizeof text);
  EXPECT_NE(info.find("Product: Lumevo Tarsel\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Devices: " + std::to_string(devices) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Instance: Tarsel\n"), std::string::npos) << info;
  std::size_t start = 0;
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
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  EXPECT_NE(std::string(text).find("Model: none loaded"), std::string::npos) << text;

  const auto model = ModelBytes(kTarselModel);
  ASSERT_TRUE(corvane.loadModel(context.get(), model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  const std::string info = text;
  EXPECT_NE(info.find("Input 0: input float [1, 3, height, width]\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Output 0: AddRGB/add float [1, 4, height, width]\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Size: " + std::to_string(model.size()) + " bytes\n"), std::string::npos) << info;
  EXPECT_EQ(corvane.ErrorText(context.get()), "");

  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 1, text);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(corvane.ErrorText(context.get()).empty());

  corvane.deallocateModel(context.get());
  corvane.getModelInformation(context.get(), "Lumevo Tarsel", 0, text);
  EXPECT_NE(std::string(text).find("Model: none loaded"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarsel::test
