/*
 * Checks the tool engine's fixed identity: model names and nodes, step names, tile base, registry
 * folder and resource ids. It also checks that its layer parameters read the engine's live values
 * instead of stored defaults. For the base engine, it checks the starting state and how the effect
 * strength is clamped to a fraction.
 */
#include "engine/photo_creator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel {
namespace {

TEST(PhotoCreator, FixesTheToolIdentity) {
  PhotoCreator tool(true);
  EXPECT_EQ(tool.modelNames, (std::vector<std::string>{"Tarsel", "regression_facesize"}));
  EXPECT_EQ(tool.modelNodeNames[0], "input");
  EXPECT_EQ(tool.modelNodeNames[1], "AddRGB/add");
  EXPECT_EQ(tool.stepNames[0], "Make Mask");
  EXPECT_EQ(tool.stepNames[1], "Blend");
  EXPECT_EQ(tool.tileBase, 60);
  EXPECT_EQ(tool.productDescriptor.registryFolder, L"Lumevo Tarsel");
  EXPECT_EQ(tool.productDescriptor.installationIdPrefix, "PKVX-");
  EXPECT_TRUE(tool.standalone);
  EXPECT_FALSE(PhotoCreator(false).standalone);
  EXPECT_EQ(tool.modelResourceIds, (std::vector<int>{120, 124}));
}

TEST(PhotoCreator, LayerParametersReadTheLiveEngineValues) {
  PhotoCreator tool(true);
  const auto& parameters = tool.productDescriptor.parameters;
  ASSERT_EQ(parameters.size(), 3u);
  EXPECT_EQ(parameters[0].name, "Alpha1");
  EXPECT_EQ(parameters[0].code, 0x53656E46u);
  EXPECT_EQ(parameters[1].name, "Layer");
  EXPECT_EQ(parameters[2].name, "Scale");
  // Reading the parameter gives the live strength as a fraction (0.5) rather than its default of
  // 100.
  EXPECT_DOUBLE_EQ(ReadLayerParameterNumber(parameters[0]), 0.5);  // the live strength, not the default 100
  tool.SetEffectStrength(0.25f);
  tool.layerMaskEnabled = true;
  // With the layer mask enabled, Layer reads 1.0, and Scale reads the chosen portrait scale mode,
  // here 3.0.
  tool.SetPortraitScaleMode(3);
  EXPECT_DOUBLE_EQ(ReadLayerParameterNumber(parameters[0]), 0.25);
  EXPECT_DOUBLE_EQ(ReadLayerParameterNumber(parameters[1]), 1.0);
  EXPECT_DOUBLE_EQ(ReadLayerParameterNumber(parameters[2]), 3.0);
}

TEST(PhotoEngine, FreshEngineState) {
  PhotoEngine engine;
  EXPECT_EQ(engine.runState, kRunNormal);
  EXPECT_EQ(engine.busyCounter, 0);
  EXPECT_EQ(engine.predictor.tileCount, -1);
  EXPECT_EQ(engine.predictor.lastPredictionTileCount, -1);
  EXPECT_FLOAT_EQ(engine.faceSize.load(), -1.0f);
  EXPECT_FALSE(engine.predictor.resultValid);
  // The base engine's tile base is 80, whereas the tool's is 60.
  EXPECT_EQ(engine.tileBase, 80);
  EXPECT_TRUE(engine.UpdateImage(false, {}, false));
  ImageBuffer layer;
  EXPECT_FALSE(engine.GetLayerOutput(layer, false));
  EXPECT_TRUE(engine.OnImageBuffersReady());
  EXPECT_EQ(engine.guiThreadId, std::this_thread::get_id());
}

TEST(PhotoEngine, StrengthIsAFraction) {
  PhotoEngine engine;
  // Out-of-range values are clamped into 0..1: -5 gives 0, 250 gives 1, and NaN gives 0.
  for (auto [in, out] : {std::pair{-5.0f, 0.0f}, {0.3f, 0.3f}, {250.0f, 1.0f}, {std::nanf(""), 0.0f}}) {
    engine.SetEffectStrength(in);
    EXPECT_FLOAT_EQ(engine.effectStrength, out) << in;
  }
}

}  // namespace
}  // namespace tarsel
