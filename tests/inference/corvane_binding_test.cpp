/*
 * Tests CorvaneLibrary::BindEntryPoints and its text readers against fixture libraries that record
 * their calls in a log. Loaded makes an instance over a fixture folder, loads it and clears the
 * log. BindEntryPoints then resolves the entry points and creates one context under the instance
 * name. Each failure shows a single box, which CapturedBoxes records instead of displaying. The
 * parameterised cases tie each fixture to its result, its message and the state it leaves behind:
 * the context and the entry points. The other tests cover the check that can be skipped, the name
 * length limit, the text buffers and unbinding.
 */
#include <gtest/gtest.h>

#include <memory>

#include "inference/corvane_library.h"
#include "inference/corvane_variants.h"
#include "inference_test_support.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using test::CapturedBoxes;
using test::FixtureFolder;

// An instance of a fixture library, loaded and ready to bind.
std::unique_ptr<CorvaneLibrary> Loaded(const std::string& variant, const std::string& name = "Tarsel") {
  // Device index 0, the instance name and the fixture's folder as the library folder.
  auto library = std::make_unique<CorvaneLibrary>(0, name.c_str(), FixtureFolder(variant));
  // No handles, the OpenCL variant, no model resource, the default library name and no extra
  // libraries. A failed load gives null, so callers assert on it.
  if (!library->Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {})) return nullptr;
  // Cleared so that the log holds only the calls made by binding.
  test::ClearFakeCallLog(library->libraryPath);
  return library;
}

// True when any entry point is still set. A failed check must leave this false.
bool AnyEntryPointBound(const CorvaneLibrary& l) {
  return l.createContext || l.deleteContext || l.getNNEngineInformation || l.getModelInformation ||
         l.initializeCorvane || l.getCorvaneVersion || l.loadModel || l.predictByTiles || l.predictByTilesFloat ||
         l.predictByTilesImageFloat || l.predictFloat || l.predict2InputsFloat || l.predict3InputsFloat ||
         l.deallocateModel || l.deallocateImage || l.getErrorText || l.getDeviceNameByIndex;
}

TEST(CorvaneBinding, ACompleteLibraryOfVersion12IsBoundWithOneContext) {
  CapturedBoxes boxes;
  auto library = Loaded("good", "regression_facesize");
  ASSERT_TRUE(library);
  // Set after loading but before binding; the log below shows that the context is created with
  // index 1.
  library->deviceIndex = 1;
  ASSERT_TRUE(library->BindEntryPoints(false));
  EXPECT_NE(library->context, nullptr);
  EXPECT_NE(library->predictByTilesImageFloat, nullptr);
  EXPECT_NE(library->getDeviceNameByIndex, nullptr);
  EXPECT_TRUE(boxes.shown().empty());

  const CorvaneContext first = library->context;
  // Binding again keeps the first context: the log holds a single createContext.
  ASSERT_TRUE(library->BindEntryPoints(false));
  EXPECT_EQ(library->context, first);
  EXPECT_EQ(test::FakeCallLog(library->libraryPath), "createContext(1,regression_facesize);");
}

// A fixture, whether it binds, and the message of the box it shows; {path}
// stands for the library path.
struct BindingCase {
  std::string variant;
  bool binds;
  std::string message;
  // Whether the failed attempt leaves a context in place.
  bool contextCreated;
  // Whether every entry point is null afterwards.
  bool entryPointsCleared;

  // Prints the variant, so failures and test names show the fixture.
  friend void PrintTo(const BindingCase& c, std::ostream* out) { *out << c.variant; }
};

class BindingFailures : public ::testing::TestWithParam<BindingCase> {};

TEST_P(BindingFailures, ShowTheirBoxUnderTheErrorCaption) {
  const BindingCase& c = GetParam();
  CapturedBoxes boxes;
  auto library = Loaded(c.variant);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->BindEntryPoints(false), c.binds);
  EXPECT_EQ(library->context != nullptr, c.contextCreated);
  EXPECT_EQ(!AnyEntryPointBound(*library), c.entryPointsCleared);
  if (c.message.empty()) {
    EXPECT_TRUE(boxes.shown().empty());
    return;
  }
  std::string message = c.message;
  // 6 is the length of "{path}".
  if (const auto at = message.find("{path}"); at != std::string::npos)
    message.replace(at, 6, library->libraryPath.string());
  ASSERT_EQ(boxes.shown().size(), 1u);
  // Every box text starts with "Corvane Kit:" on its own line.
  EXPECT_EQ(boxes.shown()[0].text, "Corvane Kit:\n" + message);
  EXPECT_EQ(boxes.shown()[0].caption, "Lumevo Corvane error");
}

INSTANTIATE_TEST_SUITE_P(
    Binding, BindingFailures,
    ::testing::Values(
        // A: the library says why it has no context.
        BindingCase{"context_fails", false,
                    "Corvane libs initialization error: Context creation failed:\nno device can run the fake "
                    "network\nCode:556\n<Tarsel>",
                    false, false},
        // B: it cannot say why.
        BindingCase{"context_fails_silently", false,
                    "Corvan libs initialization error: Context creation failed\n{path}", false, false},
        // C: an entry point is missing; the context stays for the destructor.
        BindingCase{"missing_entry", false, "Corvan libs version incorrect:\n{path}", true, true},
        // D: the version is off by more than 0.0005.
        BindingCase{"version_1_2006", false, "Corvan libs version invalid\n{path}", true, true},
        BindingCase{"version_1_2004", true, "", true, false},
        // Only a measurable difference rejects.
        BindingCase{"version_nan", true, "", true, false}),
    [](const auto& info) { return info.param.variant; });

TEST(CorvaneBinding, SkippingTheCheckAcceptsAnIncompleteLibrary) {
  CapturedBoxes boxes;
  auto library = Loaded("missing_entry");
  ASSERT_TRUE(library);
  // With the check skipped, binding succeeds: the missing entry stays null while the others are
  // bound.
  EXPECT_TRUE(library->BindEntryPoints(true));
  EXPECT_EQ(library->predict3InputsFloat, nullptr);
  EXPECT_NE(library->createContext, nullptr);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(CorvaneBinding, ANameOf256BytesNeverReachesTheLibrary) {
  CapturedBoxes boxes;
  // 255 bytes is the longest name accepted.
  const std::string longest(255, 'n');
  auto accepted = Loaded("good", longest);
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->BindEntryPoints(false));

  const std::string tooLong(256, 'n');
  auto refused = Loaded("good", tooLong);
  ASSERT_TRUE(refused);
  // A 256-byte name fails before createContext is called, so the log stays empty and the box gives
  // code 556 with the name.
  EXPECT_FALSE(refused->BindEntryPoints(false));
  EXPECT_EQ(refused->context, nullptr);
  EXPECT_EQ(test::FakeCallLog(refused->libraryPath), "");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "Corvane Kit:\nCorvane libs initialization error: Context creation failed:\nThe model name is 256 bytes "
            "long; it must be shorter than 256 bytes.\nCode:556\n<" +
                tooLong + ">");
}

TEST(CorvaneBinding, TextsReadFromTheLibrary) {
  CapturedBoxes boxes;
  auto library = Loaded("good");
  ASSERT_TRUE(library);
  // Unbound: nothing to read, and the caller's values stay.
  EXPECT_EQ(library->GetErrorText(2048), "");
  EXPECT_EQ(library->GetModelInformation("Lumevo Tarsel", 0), "");
  std::string text = "unchanged";
  std::int32_t count = -7;
  library->GetEngineInformation("Lumevo Tarsel", &text, &count);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(count, -7);

  ASSERT_TRUE(library->BindEntryPoints(false));
  EXPECT_EQ(library->GetErrorText(2048), "");
  EXPECT_EQ(library->GetModelInformation("Lumevo Tarsel", 0), "model: Tarsel");
  library->GetEngineInformation("Lumevo Tarsel", &text, &count);
  EXPECT_EQ(text, "engine: fake\ndevices: 2");
  EXPECT_EQ(count, 2);
  count = 0;
  // A null text pointer is accepted, and the device count is still written.
  library->GetEngineInformation("Lumevo Tarsel", nullptr, &count);
  EXPECT_EQ(count, 2);
}

TEST(CorvaneBinding, TextsWithoutAnEndStopAtTheBuffer) {
  CapturedBoxes boxes;
  auto library = Loaded("unterminated_texts");
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->BindEntryPoints(false));
  // With no terminator, a buffer of n bytes gives n − 1 characters. A request of 5000 still gives
  // 2047 here, 10 gives 9 and 0 gives empty text.
  EXPECT_EQ(library->GetErrorText(2048), std::string(2047, 'x'));
  EXPECT_EQ(library->GetErrorText(5000), std::string(2047, 'x'));
  EXPECT_EQ(library->GetErrorText(10), std::string(9, 'x'));
  EXPECT_EQ(library->GetErrorText(0), "");
  EXPECT_EQ(library->GetModelInformation("Lumevo Tarsel", 0), std::string(2047, 'x'));
  std::string text;
  std::int32_t count = 0;
  library->GetEngineInformation("Lumevo Tarsel", &text, &count);
  // The engine information text stops at 1023 characters.
  EXPECT_EQ(text, std::string(1023, 'x'));
}

TEST(CorvaneBinding, UnbindClearsEveryEntryPointAndKeepsTheLibraryLoaded) {
  CapturedBoxes boxes;
  auto library = Loaded("good");
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->BindEntryPoints(false));
  // Unbind clears only the entry points: the module stays loaded and the context is kept.
  library->Unbind();
  EXPECT_FALSE(AnyEntryPointBound(*library));
  EXPECT_NE(library->mainModule, nullptr);
  EXPECT_NE(library->context, nullptr);
}

}  // namespace
}  // namespace tarsel
