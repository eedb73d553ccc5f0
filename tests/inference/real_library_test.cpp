// The program's own inference library and models, loaded end to end as the
// program loads them at start.
#include <gtest/gtest.h>

#include "engine/photo_creator.h"
#include "inference_test_support.h"
#include "platform/embedded_resources.h"
#include "resources/resource_ids.h"
#include "test_support/child_process.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

TEST(RealLibrary, TheToolStartsWithBothModelsAndListsTheOpenClDevice) {
  test::CapturedBoxes boxes;
  PhotoCreator engine(true);
  ASSERT_TRUE(engine.Init(3));
  ASSERT_TRUE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << engine.errorQueue.Peek().text;
  engine.AwaitDeviceList();  // listed in the background, as the window waits for it
  EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
  EXPECT_TRUE(engine.toasts.Snapshot().empty());

  ASSERT_EQ(engine.libraries.size(), 2u);
  for (const auto& library : engine.libraries) {
    EXPECT_EQ(library->libraryPath, test::RealLibraryFolder() / "libcorvanecl.so");
    EXPECT_NE(library->context, nullptr);
  }
  ASSERT_FALSE(engine.deviceNames.empty());
  std::string information;
  std::int32_t count = 0;
  engine.libraries[0]->GetEngineInformation("Lumevo Tarsel", &information, &count);
  EXPECT_EQ(count, static_cast<std::int32_t>(engine.deviceNames.size()));
  EXPECT_FALSE(information.empty());

  // The portrait-scale model is loaded with the libraries, the main model
  // only now.
  EXPECT_FALSE(engine.libraries[1]->GetModelInformation("Lumevo Tarsel", 0).empty());
  ASSERT_TRUE(engine.LoadModels(3, false)) << engine.errorQueue.Peek().text;
  EXPECT_EQ(engine.predictor.modelLoadState, 0);
  EXPECT_EQ(engine.modelBlobs[0].size(), platform::FindEmbeddedResource(resources::kRetouchModel).size());
  EXPECT_EQ(engine.modelBlobs[1].size(), platform::FindEmbeddedResource(resources::kFaceSizeModel).size());
  EXPECT_FALSE(engine.libraries[0]->GetModelInformation("Lumevo Tarsel", 0).empty());
  EXPECT_FALSE(engine.errorQueue.ErrorPending()) << engine.errorQueue.Peek().text;
}

// The program itself gets past loading its libraries and models to the
// command line: a photo that does not exist is its first failure.
TEST(RealLibrary, TheProgramStartsAndReachesTheCommandLine) {
  test::ScratchFolder scratch("start");
  // The missing photo is refused by the command line, which only a started
  // program reaches.
  test::ChildOptions options;
  options.captureErrors = true;
  const auto result = test::RunChild(
      {(test::BinaryFolder() / "tarsel").string(), "-input", (scratch / "missing.jpg").string()}, options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("Load Image Error: Cannot get read access to file " + (scratch / "missing.jpg").string()),
            std::string::npos)
      << result.output;
}

// Without its library beside it the program ends at start with -1.
TEST(RealLibrary, WithoutTheLibraryTheProgramEndsAtStart) {
  test::ScratchFolder scratch("start");
  const auto program = scratch / "tarsel";
  std::filesystem::copy_file(test::BinaryFolder() / "tarsel", program);
  const auto result = test::RunChild({program.string(), "-input", (scratch / "missing.jpg").string()});
  EXPECT_EQ(result.exitCode, 255) << result.output;
  EXPECT_EQ(result.output.find("Load Image Error"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace tarsel
