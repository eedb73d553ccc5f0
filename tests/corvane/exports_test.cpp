/*
 * Checks what the library exports: the seventeen named entry points bind by name, the dynamic
 * symbol table defines nothing else, the version reads 1.2 with or without a context, and the
 * library can be opened, used for a prediction and closed twice in a row. The set kEntryPoints is
 * the reference for both the count check and the nm comparison.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "test_support/child_process.h"
#include "corvane_test_support.h"

namespace tarsel::test {
namespace {

// Held as a set so the nm listing can be compared for equality in any order; a new entry point
// needs its name here and a new count below.
const std::set<std::string> kEntryPoints = {
    "createContext",       "deleteContext",        "loadModel",           "deallocateModel",
    "predictByTilesFloat", "predictByTilesImageFloat", "predictByTiles", "predictFloat",
    "predict2InputsFloat", "predict3InputsFloat",  "deallocateImage",     "getNNEngineInformation",
    "getModelInformation", "initializeCorvane",    "getCorvaneVersion",   "getErrorText",
    "getDeviceNameByIndex"};

TEST(CorvaneExports, AllSeventeenEntryPointsAreBoundByName) {
  CorvaneFunctions functions;
  std::string error;
  ASSERT_TRUE(functions.Open(CorvaneLibraryPath(), error)) << error;
  functions.Close();
  // A set collapses duplicates, so this count catches a name typed twice or one left out.
  EXPECT_EQ(kEntryPoints.size(), 17u);
}

// Only the entry points leave the library: nothing of OpenCV or of the C++
// runtime that it was built with can clash with the program's.
TEST(CorvaneExports, NothingElseIsExported) {
  const ChildResult listing = RunChild({"nm", "-D", "--defined-only", CorvaneLibraryPath().string()});
  // An exit code of -1 from RunChild is taken to mean nm is absent, which skips the test instead
  // of failing it.
  if (listing.exitCode == -1) GTEST_SKIP() << "nm is not available";
  ASSERT_EQ(listing.exitCode, 0);
  std::set<std::string> exported;
  std::istringstream lines(listing.output);
  for (std::string address, kind, name; lines >> address >> kind >> name;) {
    // Only nm's global text, weak, data, BSS, weak object and indirect-function letters count as
    // exports; the other lowercase letters mark local symbols and are left out.
    if (kind == "T" || kind == "W" || kind == "D" || kind == "B" || kind == "V" || kind == "i") exported.insert(name);
  }
  EXPECT_EQ(exported, kEntryPoints);
}

TEST(CorvaneExports, VersionIsOnePointTwo) {
  const CorvaneFunctions& corvane = Corvane();
  ContextHandle context = NewContext();
  ASSERT_NE(context, nullptr);
  EXPECT_NEAR(corvane.getCorvaneVersion(context.get(), nullptr, nullptr, 0), 1.2f, 0.0005f);
  // A null context is accepted here, so the version can be read before any context exists.
  EXPECT_NEAR(corvane.getCorvaneVersion(nullptr, nullptr, nullptr, 0), 1.2f, 0.0005f);
}

// The program unloads the library when it ends its engine; OpenCV's worker
// threads must survive that, and loading it again must work.
TEST(CorvaneExports, UnloadAndLoadAgainAfterPredicting) {
  // The second round loads the library again after the first round has predicted and unloaded it.
  for (int round = 0; round < 2; ++round) {
    CorvaneFunctions functions;
    std::string error;
    ASSERT_TRUE(functions.Open(CorvaneLibraryPath(), error)) << error;
    CorvaneContext ctx = functions.createContext(0, "reload");
    ASSERT_NE(ctx, nullptr);
    const auto model = ModelBytes(kTarselModel);
    ASSERT_TRUE(functions.loadModel(ctx, model.data(), static_cast<std::uint32_t>(model.size()), "", ""));
    Photo photo = RandomPhoto(300, 200, 3, 7);
    CorvaneImage input = photo.Record(), output{};
    functions.predictByTilesImageFloat(&output, ctx, &input, 640, 448, 1, nullptr, nullptr);
    EXPECT_NE(output.data, nullptr) << functions.ErrorText(ctx);
    // The context is deleted while the library is still loaded; Close comes last.
    functions.deleteContext(ctx);
    functions.Close();
  }
}

}  // namespace
}  // namespace tarsel::test
