#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "inference/corvane_library.h"
#include "inference/corvane_variants.h"
#include "inference_test_support.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using test::CapturedBoxes;
using test::FixtureFolder;
using test::ScratchFolder;

fs::path GoodFixture() { return FixtureFolder("good") / "libcorvanecl.so"; }

// A library folder made at test time, filled with copies of the fixtures.
class LibraryFolder {
 public:
  LibraryFolder() : scratch_("libraries") {}
  const fs::path& path() const { return scratch_.path(); }
  fs::path Copy(const fs::path& from, const std::string& to) {
    fs::create_directories((path() / to).parent_path());
    fs::copy_file(from, path() / to);
    return path() / to;
  }
  fs::path Garbage(const std::string& name) {
    test::WriteFile(path() / name, "this is not a library");
    return path() / name;
  }

 private:
  ScratchFolder scratch_;
};

// Runs a test with another working folder.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

std::string Box(const std::string& message) { return "Corvane Kit:\n" + message; }

TEST(CorvaneLibrary, ConstructionLeavesEverythingEmpty) {
  CorvaneLibrary library(2, "Tarsel");
  EXPECT_EQ(library.deviceIndex, 2);
  EXPECT_EQ(library.instanceName, "Tarsel");
  EXPECT_EQ(library.variant, 0);
  EXPECT_EQ(library.context, nullptr);
  EXPECT_EQ(library.mainModule, nullptr);
  EXPECT_FALSE(library.HasModelResource());
  EXPECT_EQ(library.createContext, nullptr);
  EXPECT_TRUE(library.libraryPath.empty());
}

TEST(CorvaneLibrary, MainLibraryComesFromTheCorvaneSubfolderWhenThereIsOne) {
  CapturedBoxes boxes;
  LibraryFolder folder;
  folder.Copy(GoodFixture(), "libcorvanecl.so");
  const fs::path inSubfolder = folder.Copy(GoodFixture(), "corvane/libcorvanecl.so");

  CorvaneLibrary library(0, "Tarsel", folder.path());
  ASSERT_TRUE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {}));
  EXPECT_EQ(library.libraryPath, inSubfolder);
  EXPECT_NE(library.mainModule, nullptr);
  EXPECT_EQ(library.variant, kCorvaneOpenCl);
  EXPECT_EQ(library.systemDependencies, SystemDependenciesOf(kCorvaneOpenCl));
  EXPECT_EQ(library.loadedDependencyModules.size(), 4u);
  EXPECT_TRUE(library.cudaModules.empty());
  EXPECT_FALSE(library.HasModelResource());  // resource id 0: no lookup
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(CorvaneLibrary, WithoutSubfolderTheLibraryIsBesideTheProgramAndANamedLibraryKeepsItsName) {
  CapturedBoxes boxes;
  LibraryFolder folder;
  const fs::path beside = folder.Copy(GoodFixture(), "libcorvanecl.so");
  const fs::path named = folder.Copy(GoodFixture(), "libcorvanecl-other.so");

  CorvaneLibrary byDefault(0, "Tarsel", folder.path());
  ASSERT_TRUE(byDefault.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {}));
  EXPECT_EQ(byDefault.libraryPath, beside);

  CorvaneLibrary byName(0, "Tarsel", folder.path());
  ASSERT_TRUE(byName.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "libcorvanecl-other.so", {}));
  EXPECT_EQ(byName.libraryPath, named);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(CorvaneLibrary, ALibraryInTheWorkingFolderIsNeverLoaded) {
  CapturedBoxes boxes;
  LibraryFolder planted;
  planted.Copy(GoodFixture(), "libcorvanecl.so");
  LibraryFolder empty;
  WorkingFolder working(planted.path());

  CorvaneLibrary library(0, "Tarsel", empty.path());
  EXPECT_FALSE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "libcorvanecl.so", {}));
  EXPECT_EQ(library.mainModule, nullptr);
  EXPECT_EQ(library.libraryPath, empty.path() / "libcorvanecl.so");
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text,
            Box("Warning! CORVANECL DLL not found:\n" + (empty.path() / "libcorvanecl.so").string()));
  EXPECT_EQ(boxes.shown()[1].text, Box("Corvan libs failed to load. Error: 2\n"));
}

TEST(CorvaneLibrary, ARelativeLibraryFolderIsRefused) {
  CapturedBoxes boxes;
  LibraryFolder planted;
  planted.Copy(GoodFixture(), "corvane/libcorvanecl.so");
  WorkingFolder working(planted.path());

  CorvaneLibrary library(0, "Tarsel", "corvane");
  EXPECT_FALSE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {}));
  EXPECT_EQ(library.mainModule, nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, Box("Corvan libs failed to load. Error: 2\n"));
}

// One case of the loader's message table: what the folder holds, what is
// asked for, and the boxes that follow.
struct LoaderCase {
  std::string name{};
  int variant = kCorvaneOpenCl;
  int resourceId = 0;
  std::string dllName{};
  std::vector<std::string> extraLibraries{};
  std::vector<std::string> presetCuda{};    // kept by variants the loader does not know
  std::vector<std::string> presetSystem{};  // likewise
  std::vector<std::string> garbageFiles{};  // files in the folder that are no library
  std::vector<std::string> goodCopies{};    // copies of the good fixture, by file name
  bool loads = false;
  // Expected boxes: message ({folder} stands for the library folder) and
  // caption (empty for the library folder).
  std::vector<std::pair<std::string, std::string>> boxes{};

  friend void PrintTo(const LoaderCase& c, std::ostream* out) { *out << c.name; }
};

std::string Expand(std::string text, const fs::path& folder) {
  const std::string marker = "{folder}";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
    text.replace(at, marker.size(), folder.string());
  return text;
}

class LoaderMessages : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderMessages, ShowsItsBoxesAndEndsAsExpected) {
  const LoaderCase& c = GetParam();
  CapturedBoxes boxes;
  LibraryFolder folder;
  for (const auto& name : c.garbageFiles) folder.Garbage(name);
  for (const auto& name : c.goodCopies) folder.Copy(GoodFixture(), name);

  CorvaneLibrary library(0, "Tarsel", folder.path());
  library.cudaModules = c.presetCuda;
  library.systemDependencies = c.presetSystem;
  EXPECT_EQ(library.Load(nullptr, nullptr, c.variant, c.resourceId, c.dllName, c.extraLibraries), c.loads);

  ASSERT_EQ(boxes.shown().size(), c.boxes.size()) << ::testing::PrintToString(boxes.Texts());
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    EXPECT_EQ(boxes.shown()[i].text, Box(Expand(c.boxes[i].first, folder.path())));
    EXPECT_EQ(boxes.shown()[i].caption, c.boxes[i].second.empty() ? folder.path().string() : c.boxes[i].second);
    EXPECT_EQ(boxes.shown()[i].iconKind, 0);
    EXPECT_EQ(boxes.shown()[i].buttonKind, 0);
  }
  EXPECT_EQ(library.mainModule != nullptr, c.loads);
}

const int kUnknownVariant = 4;

INSTANTIATE_TEST_SUITE_P(
    Loader, LoaderMessages,
    ::testing::Values(
        // 1, then 3: the CUDA variant finds none of its libraries, and its
        // driver is not installed either.
        LoaderCase{
            .name = "CudaLibraryMissing",
            .variant = kCorvaneCuda,
            .boxes = {{"Warning! CUDA library file not found:\n{folder}/libcudart.so.9.0\nPlug-in will try to "
                       "run on CPU",
                       "Warning"},
                      {"libcuda.so.1\nWarning! System library failed to load.\nlibcuda.so.1 Error: 2", "Warning"}}},
        // 2: the first failing CUDA library ends the step; the next is not tried.
        LoaderCase{.name = "CudaLibraryFails",
                   .variant = kUnknownVariant,
                   .presetCuda = {"libcudart-bad.so", "libcublas-missing.so"},
                   .garbageFiles = {"libcudart-bad.so"},
                   .boxes = {{"{folder}/libcudart-bad.so\nWarning! CUDA library failed to load. Error: 8", "Warning"}}},
        // 3: a system library that is not installed ends the load.
        LoaderCase{.name = "SystemLibraryFails",
                   .variant = kUnknownVariant,
                   .presetSystem = {"libm.so.6", "libtarsel-absent.so.1"},
                   .boxes = {{"libtarsel-absent.so.1\nWarning! System library failed to load.\nlibtarsel-absent.so.1 "
                              "Error: 2",
                              "Warning"}}},
        // 4: an extra library is looked for beside the main one.
        LoaderCase{.name = "ExtraLibraryFails",
                   .extraLibraries = {"libextra.so"},
                   .goodCopies = {"libcorvanecl.so"},
                   .boxes = {{"{folder}/libextra.so\nWarning! System library failed to load.\n{folder}/libextra.so "
                              "Error: 2",
                              "Warning"}}},
        // 5: without OpenCV the CPU variant goes on, and loads when its main
        // library is there (leaving the variant unset).
        LoaderCase{.name = "OpenCvMissing",
                   .variant = kCorvaneCpuOpenCv,
                   .dllName = "ignored.so",
                   .goodCopies = {"libcorvanecv.so"},
                   .loads = true,
                   .boxes = {{"Warning! OpenCV DLL not found:\n{folder}/libopencv_world.so.4.5\nPlug-in will try to "
                              "run on Tensorflow",
                              "Warning"}}},
        // 6 and 9: no main library at all.
        LoaderCase{.name = "MainLibraryMissing",
                   .boxes = {{"Warning! CORVANECL DLL not found:\n{folder}/libcorvanecl.so", "Warning"},
                             {"Corvan libs failed to load. Error: 2\n", ""}}},
        // 7: an OpenCV library that does not load ends the load.
        LoaderCase{.name = "OpenCvFails",
                   .variant = kCorvaneCpuOpenCv,
                   .garbageFiles = {"libopencv_world.so.4.5"},
                   .boxes = {{"\nOpenCV library failed to load. Error: 8", ""}}},
        // 8: the model's resource is not in the program.
        LoaderCase{.name = "ModelResourceMissing",
                   .resourceId = 999,
                   .goodCopies = {"libcorvanecl.so"},
                   .boxes = {{"Corvan Loader failed to load model from resource: 999", ""}}},
        // 9: a main library that is no library.
        LoaderCase{.name = "MainLibraryFails",
                   .garbageFiles = {"libcorvanecl.so"},
                   .boxes = {{"Corvan libs failed to load. Error: 8\n", ""}}},
        // A variant the loader does not know loads nothing and says nothing.
        LoaderCase{.name = "UnknownVariant", .variant = kUnknownVariant, .goodCopies = {"libcorvanecl.so"}}),
    [](const auto& info) { return info.param.name; });

TEST(CorvaneLibrary, FindsTheModelResourceByItsId) {
  CapturedBoxes boxes;
  LibraryFolder folder;
  folder.Copy(GoodFixture(), "libcorvanecl.so");
  CorvaneLibrary library(0, "Tarsel", folder.path());
  ASSERT_TRUE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 101, "", {}));  // a font, as good as a model here
  ASSERT_TRUE(library.HasModelResource());
  EXPECT_GT(library.modelResource.size(), 1000u);
}

TEST(CorvaneLibrary, AFolderThatCannotBeCheckedEndsTheLoadWithABox) {
  CapturedBoxes boxes;
  LibraryFolder folder;
  // "corvane" pointing at itself: looking inside fails with a loop error,
  // which is neither "present" nor "absent".
  fs::create_symlink("corvane", folder.path() / "corvane");

  CorvaneLibrary library(0, "Tarsel", folder.path());
  EXPECT_FALSE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {}));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, folder.path().string());
  EXPECT_NE(
      boxes.shown()[0].text.find("Cannot tell whether this file exists:\n" + (folder.path() / "corvane/").string()),
      std::string::npos)
      << boxes.shown()[0].text;
}

TEST(CorvaneLibrary, DestructionDeletesTheContextAndUnloads) {
  CapturedBoxes boxes;
  LibraryFolder folder;
  const fs::path path = folder.Copy(GoodFixture(), "libcorvanecl.so");
  // Held open here so that the call log outlives the instance's own load.
  const auto held = platform::LoadDynamicLibrary(path.string());
  ASSERT_NE(held.handle, nullptr);
  {
    CorvaneLibrary library(0, "Tarsel", folder.path());
    ASSERT_TRUE(library.Load(nullptr, nullptr, kCorvaneOpenCl, 0, "", {}));
    ASSERT_TRUE(library.BindEntryPoints(false));
  }
  EXPECT_EQ(test::FakeCallLog(path), "createContext(0,Tarsel);deleteContext(Tarsel);");
  platform::UnloadDynamicLibrary(held.handle);
}

}  // namespace
}  // namespace tarsel
