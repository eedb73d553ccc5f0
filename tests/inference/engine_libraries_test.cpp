// The engine's initialisation, library loading and model loading, over the
// fixture libraries.
#include <gtest/gtest.h>

#include "engine/photo_creator.h"
#include "inference_test_support.h"
#include "online/cloud_client.h"
#include "online/device_id.h"
#include "platform/embedded_resources.h"
#include "platform/registry.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using test::CapturedBoxes;
using test::FixtureFolder;

// The same folder name in wide form for the predictor and client fields, and in UTF-8 for the
// registry helpers.
constexpr wchar_t kFolder[] = L"Lumevo Tarsel";
constexpr char kFolderUtf8[] = "Lumevo Tarsel";
// Two fonts stand in for the models: the fixtures take any bytes.
constexpr int kMainStandIn = 101;
// Both ids must name embedded resources, because their sizes appear in the expected call logs.
constexpr int kSecondStandIn = 146;

// The byte size of an embedded resource, used to predict the size argument of loadModel in the
// logs.
std::size_t ResourceSize(int id) { return platform::FindEmbeddedResource(id).size(); }

// "<missing>" as the default tells an absent value apart from a stored one.
std::string Stored(const std::string& name) { return ReadRegistryString(kFolderUtf8, name, "<missing>", false, false); }

// The tool, set to load the fixture library `variant`.
struct FixtureTool {
  // The fixture variant decides which library file the engine finds and what its fake calls
  // return.
  explicit FixtureTool(const std::string& variant) : libraryPath(FixtureFolder(variant) / "libcorvanecl.so") {
    engine.libraryFolder = FixtureFolder(variant);
    // One resource id per instance, in model order: Tarsel first, then regression_facesize.
    engine.modelResourceIds = {kMainStandIn, kSecondStandIn};
    // The library stays mapped for the whole test, so its call log does too.
    held = platform::LoadDynamicLibrary(libraryPath.string()).handle;
    // Cleared after the extra load, so the log starts empty for the engine.
    test::ClearFakeCallLog(libraryPath);
  }
  // Releases only this tool's own handle to the library.
  ~FixtureTool() { platform::UnloadDynamicLibrary(held); }
  // As the program starts: the libraries loaded, then the device list that
  // they began in the background taken over.
  bool Start() {
    // Init(0) creates the instances and LoadInferenceLibraries loads them in mode 3. If either
    // fails, the device list is not awaited.
    if (!engine.Init(0) || !engine.LoadInferenceLibraries(nullptr, nullptr, 3)) return false;
    engine.AwaitDeviceList();
    return true;
  }
  std::string Calls() const { return test::FakeCallLog(libraryPath); }

  // Declared before the engine, so it is constructed first and destroyed after the engine. Boxes
  // shown while the engine is torn down are still captured.
  CapturedBoxes boxes;
  fs::path libraryPath;
  platform::LibraryHandle held = nullptr;
  PhotoCreator engine{true};
};

// Init(0) alone creates the two instances, writes both device settings as "0" and sets up the
// predictor and the online client. It loads no library.
TEST(EngineInit, CreatesOneInstancePerModelAndStoresTheDeviceSettings) {
  PhotoCreator engine(true);
  EXPECT_TRUE(engine.Init(0));
  EXPECT_EQ(engine.initMode, 0);
  ASSERT_EQ(engine.libraries.size(), 2u);
  EXPECT_EQ(engine.libraries[0]->instanceName, "Tarsel");
  EXPECT_EQ(engine.libraries[1]->instanceName, "regression_facesize");
  EXPECT_EQ(engine.libraries[0]->mainModule, nullptr);  // only constructed
  EXPECT_EQ(Stored("gpuIndex"), "0");
  EXPECT_EQ(Stored("DISABLE_GPU"), "0");
  EXPECT_EQ(engine.predictor.modelRevision, 1);
  EXPECT_EQ(engine.predictor.registryFolder, kFolder);
  // The predictor's no-op model-change signal is tied to the engine's modelFlag, while
  // onModelUpdated has no source yet.
  EXPECT_EQ(engine.predictor.onModelChangedNoop.Source(), &engine.modelFlag);
  EXPECT_EQ(engine.predictor.onModelUpdated.Source(), nullptr);
  // The online-services client carries the machine's identity.
  ASSERT_NE(engine.cloudClient, nullptr);
  EXPECT_EQ(engine.cloudClient->deviceId, GetDeviceId(""));
  // The installation id is the device id taken with a fixed prefix.
  EXPECT_EQ(engine.cloudClient->installationId, GetDeviceId("PKVX-"));
  EXPECT_EQ(engine.cloudClient->productName, "Lumevo Tarsel");
  EXPECT_EQ(engine.cloudClient->registryFolder, kFolder);
}

TEST(EngineInit, DeviceSettingsComeFromTheRegistry) {
  // DISABLE_GPU "1" turns the GPU off and makes Init return false. "2" and "0" both leave it on.
  // The stored gpuIndex of 1 reaches every instance either way.
  for (const auto& [disable, useGpu] : {std::pair{"1", false}, {"2", true}, {"0", true}}) {
    WriteRegistryString(kFolderUtf8, "DISABLE_GPU", disable);
    WriteRegistryString(kFolderUtf8, "gpuIndex", "1");
    PhotoCreator engine(true);
    EXPECT_EQ(engine.Init(0), useGpu) << disable;
    EXPECT_EQ(engine.useGpu, useGpu) << disable;
    EXPECT_EQ(engine.gpuIndex, 1);
    for (const auto& library : engine.libraries) EXPECT_EQ(library->deviceIndex, 1);
  }
}

TEST(EngineInit, MissingPrerequisitesStopTheInitialisation) {
  CapturedBoxes boxes;
  PhotoCreator engine(true);
  engine.prerequisiteLibraries.openCl = "libtarsel-no-opencl.so.1";
  // Mode 3 checks the prerequisite libraries. A missing OpenCL driver shows one box and stops Init
  // before the instances, the registry writes and the online client.
  EXPECT_FALSE(engine.Init(3));
  EXPECT_TRUE(engine.libraries.empty());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, "Error 2: The OpenCL driver is missing!");
  EXPECT_EQ(Stored("gpuIndex"), "<missing>");
  EXPECT_EQ(engine.cloudClient, nullptr);
  // With no instance the library loading fails without a report.
  EXPECT_FALSE(engine.LoadInferenceLibraries(nullptr, nullptr, 3));
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
}

TEST(EngineInit, OtherModesSkipThePrerequisitesAndAToolWithoutModelsGetsNoInstance) {
  CapturedBoxes boxes;
  // A PhotoEngine in mode 1 skips the prerequisite check, and without model ids it creates no
  // instance.
  PhotoEngine engine;
  engine.prerequisiteLibraries.openCl = "libtarsel-no-opencl.so.1";
  EXPECT_TRUE(engine.Init(1));
  EXPECT_TRUE(engine.libraries.empty());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_NE(engine.cloudClient, nullptr);
}

TEST(EngineLibraries, LoadsBindsAndInitialisesEveryInstanceButLoadsOnlyTheSecondModel) {
  FixtureTool tool("good");
  ASSERT_TRUE(tool.Start());
  EXPECT_TRUE(tool.boxes.shown().empty());
  EXPECT_FALSE(tool.engine.errorQueue.ErrorPending());
  ASSERT_EQ(tool.engine.modelBlobs.size(), 2u);
  EXPECT_EQ(tool.engine.modelBlobs[0].size(), ResourceSize(kMainStandIn));
  EXPECT_EQ(tool.engine.modelBlobs[1].size(), ResourceSize(kSecondStandIn));
  EXPECT_EQ(tool.engine.deviceNames, (std::vector<std::string>{"Fake device 0", "Fake device 1"}));
  // Order of calls: both contexts, then initialisation of both, then loadModel for the second
  // model only, then one engine-information query that gives the device names.
  EXPECT_EQ(tool.Calls(),
            "createContext(0,Tarsel);createContext(0,regression_facesize);"
            "initializeCorvane(Tarsel,Lumevo Tarsel,0);initializeCorvane(regression_facesize,Lumevo Tarsel,0);"
            "loadModel(regression_facesize," +
                std::to_string(ResourceSize(kSecondStandIn)) +
                ");"
                "getNNEngineInformation(Lumevo Tarsel);");
  EXPECT_TRUE(tool.engine.toasts.Snapshot().empty());
  // -1 because the main model is loaded only later, by LoadModels.
  EXPECT_EQ(tool.engine.predictor.modelLoadState, -1);
  // The client's worker slot is filled; the engine joins it at its end.
  EXPECT_TRUE(tool.engine.cloudClient->worker.joinable());
}

TEST(EngineLibraries, AStoredDeviceBeyondTheDevicesIsResetWithAWarning) {
  struct Case {
    std::string variant;
    std::string stored;
    bool reset;
    bool noDevicesReported;
  };
  // The good fixture reports two devices, so stored indices 2, 3 and -1 are reset and 1 is kept.
  // The no_devices fixture resets even 0 and also queues an error.
  for (const Case& c : {Case{"good", "3", true, false}, Case{"good", "2", true, false}, Case{"good", "1", false, false},
                        Case{"good", "-1", true, false}, Case{"no_devices", "0", true, true}}) {
    WriteRegistryString(kFolderUtf8, "gpuIndex", c.stored);
    FixtureTool tool(c.variant);
    ASSERT_TRUE(tool.Start()) << c.variant << " " << c.stored;
    const auto toasts = tool.engine.toasts.Snapshot();
    if (c.reset) {
      ASSERT_EQ(toasts.size(), 1u);
      EXPECT_EQ(toasts[0].kind, kToastWarning);
      EXPECT_EQ(toasts[0].durationMs, 10000);
      EXPECT_EQ(toasts[0].title, "");
      EXPECT_EQ(toasts[0].text,
                "Selected OpenCL device number higher than number of available devices. Reseting to the first device.");
      EXPECT_EQ(Stored("gpuIndex"), "0");
      EXPECT_EQ(tool.engine.gpuIndex, 0);
    } else {
      EXPECT_TRUE(toasts.empty());
      EXPECT_EQ(Stored("gpuIndex"), c.stored);
      EXPECT_EQ(tool.engine.gpuIndex, std::stoi(c.stored));
    }
    // The contexts keep the device they were made for.
    EXPECT_EQ(tool.engine.libraries[0]->deviceIndex, std::stoi(c.stored));
    const auto error = tool.engine.errorQueue.Take();
    if (c.noDevicesReported) {
      EXPECT_EQ(error.title, "OpenCL Devices Missing");
      EXPECT_EQ(error.text, "No OpenCL devices found. This application will not be able to work.");
      EXPECT_TRUE(tool.engine.deviceNames.empty());
    } else {
      EXPECT_EQ(error.text, "");
    }
  }
}

TEST(EngineLibraries, FailuresAreReportedUnderTheProductName) {
  struct Case {
    std::string variant;
    std::string text;  // {path}: the library path
    std::size_t boxes;
  };
  // The box counts differ by case: two boxes with error 493 when the folder has no library, one
  // box for the bind failures, and none when only the model is refused.
  for (const Case& c :
       {Case{"empty_folder_without_library", "Failed to load corvane library, error 493", 2},
        Case{"context_fails", "Failed to load corvane library, wrong version:\n{path}", 1},
        Case{"version_1_2006", "Failed to load corvane library, wrong version:\n{path}", 1},
        Case{"model_refused",
             "Failed to parse model regression_facesize! Can't continue.\nthe bytes are not a fake model", 0}}) {
    CapturedBoxes boxes;
    PhotoCreator engine(true);
    engine.libraryFolder = FixtureFolder(c.variant);
    engine.modelResourceIds = {kMainStandIn, kSecondStandIn};
    ASSERT_TRUE(engine.Init(0));
    EXPECT_FALSE(engine.LoadInferenceLibraries(nullptr, nullptr, 3)) << c.variant;
    EXPECT_EQ(boxes.shown().size(), c.boxes) << c.variant;
    std::string text = c.text;
    // 6 is the length of "{path}".
    if (const auto at = text.find("{path}"); at != std::string::npos)
      text.replace(at, 6, (FixtureFolder(c.variant) / "libcorvanecl.so").string());
    const auto error = engine.errorQueue.Take();
    EXPECT_EQ(error.title, "Lumevo Tarsel Error") << c.variant;
    EXPECT_EQ(error.text, text) << c.variant;
  }
}

TEST(EngineLibraries, EmptyModelNamesAreSkipped) {
  {
    FixtureTool tool("good");
    // An empty name leaves that instance's blob empty and skips its model. The device list then
    // comes from instance 1.
    tool.engine.modelNames = {"", "regression_facesize"};
    ASSERT_TRUE(tool.Start());
    ASSERT_EQ(tool.engine.modelBlobs.size(), 2u);
    EXPECT_TRUE(tool.engine.modelBlobs[0].empty());
    EXPECT_EQ(tool.engine.deviceNames.size(), 2u);  // instance 1 lists the devices
  }
  {
    FixtureTool tool("good");
    tool.engine.modelNames = {"", ""};
    ASSERT_TRUE(tool.Start());
    EXPECT_EQ(tool.engine.modelBlobs.size(), 2u);
    EXPECT_TRUE(tool.engine.deviceNames.empty());
    // With both names empty, no call at all reaches the library, and no device list is read.
    EXPECT_EQ(tool.Calls(), "");
  }
}

TEST(EngineModels, WithTheOnlineModelOnTheMainModelIsReadAgainAndLoadedOnce) {
  FixtureTool tool("good");
  ASSERT_TRUE(tool.Start());
  ASSERT_TRUE(tool.engine.predictor.onlineModel);  // the default
  test::ClearFakeCallLog(tool.libraryPath);

  // With the online model on, the main model is deallocated and loaded again from the blob read
  // for it.
  EXPECT_TRUE(tool.engine.LoadModels(3, false));
  const std::string size = std::to_string(ResourceSize(kMainStandIn));
  EXPECT_EQ(tool.Calls(), "deallocateModel(Tarsel);loadModel(Tarsel," + size + ");");
  EXPECT_EQ(tool.engine.modelBlobs[0].size(), ResourceSize(kMainStandIn));
  EXPECT_EQ(tool.engine.predictor.modelLoadState, 0);
  EXPECT_TRUE(tool.engine.predictor.imageDirty);
  // A finished load clears modelFlag and marks the image for processing again.
  EXPECT_FALSE(tool.engine.modelFlag.Value());
  EXPECT_FALSE(tool.engine.errorQueue.ErrorPending());

  // Loaded once per run: a forced reload only follows the setting.
  test::ClearFakeCallLog(tool.libraryPath);
  WriteRegistryString(kFolderUtf8, "onlinemodel", "0");
  // A forced reload after the setting is switched off makes no library calls. It only takes the
  // new setting and raises reloadRequested.
  EXPECT_TRUE(tool.engine.LoadModels(3, true));
  EXPECT_EQ(tool.Calls(), "");
  EXPECT_FALSE(tool.engine.predictor.onlineModel);
  EXPECT_TRUE(tool.engine.predictor.reloadRequested);
}

TEST(EngineModels, WithTheOnlineModelOffTheReadBlobIsLoadedAsItIs) {
  // Written before the tool is made, so the engine reads the setting off from its start.
  WriteRegistryString(kFolderUtf8, "onlinemodel", "0");
  FixtureTool tool("good");
  ASSERT_TRUE(tool.Start());
  ASSERT_FALSE(tool.engine.predictor.onlineModel);
  test::ClearFakeCallLog(tool.libraryPath);

  EXPECT_TRUE(tool.engine.LoadModels(3, false));
  EXPECT_EQ(tool.Calls(), "loadModel(Tarsel," + std::to_string(ResourceSize(kMainStandIn)) + ");");
  EXPECT_EQ(tool.engine.predictor.modelLoadState, 0);
  EXPECT_FALSE(tool.engine.predictor.reloadRequested);
}

TEST(EngineModels, SwitchingTheOnlineModelOffBeforeTheFirstLoadRaisesAReload) {
  FixtureTool tool("good");
  ASSERT_TRUE(tool.Start());
  WriteRegistryString(kFolderUtf8, "onlinemodel", "0");
  test::ClearFakeCallLog(tool.libraryPath);
  // Switched off after the start but before the first load: the model is loaded once, and a reload
  // and a second processing pass are both requested.
  EXPECT_TRUE(tool.engine.LoadModels(3, false));
  EXPECT_FALSE(tool.engine.predictor.onlineModel);
  EXPECT_TRUE(tool.engine.predictor.reloadRequested);
  EXPECT_TRUE(tool.engine.predictor.processAgain);
  EXPECT_EQ(tool.Calls(), "loadModel(Tarsel," + std::to_string(ResourceSize(kMainStandIn)) + ");");
}

TEST(EngineModels, FailuresAreFatalReportsAndLeaveTheModelUnloaded) {
  {
    FixtureTool tool("model_refused");
    // The second name is empty, so only the main model is loaded, and the fixture refuses it.
    tool.engine.modelNames = {"Tarsel", ""};
    ASSERT_TRUE(tool.Start());
    EXPECT_FALSE(tool.engine.LoadModels(3, false));
    const auto error = tool.engine.errorQueue.Take();
    EXPECT_EQ(error.title, "Lumevo Tarsel Error");
    EXPECT_EQ(error.text, "Failed to parse model Tarsel!Can't continue.\nthe bytes are not a fake model");
    EXPECT_EQ(tool.engine.predictor.modelLoadState, -1);
  }
  {
    // No resource for the main model: nothing to load.
    FixtureTool tool("good");
    // Resource id 0 gives the main instance no blob. The start still succeeds but queues an error,
    // and LoadModels then fails.
    tool.engine.modelResourceIds = {0, kSecondStandIn};
    ASSERT_TRUE(tool.Start());
    EXPECT_EQ(tool.engine.errorQueue.Take().text, "Failed to find model Tarsel in resources");
    EXPECT_FALSE(tool.engine.LoadModels(3, false));
    EXPECT_EQ(tool.engine.errorQueue.Take().text, "Failed to load model Tarsel from resources");
    EXPECT_EQ(tool.engine.predictor.modelLoadState, -1);
  }
}

TEST(EngineModels, DestructionDeallocatesEachModelAndDeletesEachContextInModelOrder) {
  auto tool = std::make_unique<FixtureTool>("good");
  ASSERT_TRUE(tool->Start());
  ASSERT_TRUE(tool->engine.LoadModels(3, false));
  const fs::path path = tool->libraryPath;
  // A second handle keeps the library mapped, so its call log can be read after the tool and the
  // engine are gone.
  const auto held = platform::LoadDynamicLibrary(path.string()).handle;
  test::ClearFakeCallLog(path);
  // Destroying the engine deallocates each model and then deletes its context, one instance at a
  // time in model order.
  tool.reset();
  EXPECT_EQ(test::FakeCallLog(path),
            "deallocateModel(Tarsel);deleteContext(Tarsel);"
            "deallocateModel(regression_facesize);deleteContext(regression_facesize);");
  platform::UnloadDynamicLibrary(held);
}

}  // namespace
}  // namespace tarsel
