/*
 * Checks ReadOnnxSummary on the embedded models: the declared versions, graph name, producer,
 * input and output names, types and shapes, and the node and parameter counts. It then feeds in
 * every shorter prefix of a model; each cut must either be refused with an error or be read as a
 * graph with inputs.
 */
#include "onnx_summary.h"

#include <gtest/gtest.h>

#include "corvane_test_support.h"

namespace corvane {
namespace {

TEST(OnnxSummary, ReadsTheModelsOwnDeclarations) {
  const auto bytes = tarsel::test::ModelBytes(tarsel::test::kTarselModel);
  ModelSummary summary;
  std::string error;
  ASSERT_TRUE(ReadOnnxSummary(bytes.data(), bytes.size(), summary, error)) << error;
  EXPECT_EQ(summary.irVersion, 7);
  EXPECT_EQ(summary.opsetVersion, 13);
  EXPECT_EQ(summary.graphName, "Tarsel");
  EXPECT_EQ(summary.producer, "tarsel-make-models 1.0");
  ASSERT_EQ(summary.inputs.size(), 1u);
  EXPECT_EQ(summary.inputs[0].name, "input");
  EXPECT_EQ(summary.inputs[0].elementType, "float");
  EXPECT_EQ(summary.inputs[0].dims, (std::vector<std::int64_t>{1, 3, -1, -1}));
  // Free dimensions, stored as -1 in dims, are printed by their names.
  EXPECT_EQ(summary.inputs[0].ShapeText(), "[1, 3, height, width]");
  ASSERT_EQ(summary.outputs.size(), 1u);
  EXPECT_EQ(summary.outputs[0].name, "AddRGB/add");
  EXPECT_GT(summary.nodeCount, 5);
  EXPECT_GT(summary.parameterCount, 20);

  // The same summary is reused; the checks below show its fields replaced by the second model's.
  ASSERT_TRUE(ReadOnnxSummary(tarsel::test::ModelBytes(tarsel::test::kFaceSizeModel).data(),
                              tarsel::test::ModelBytes(tarsel::test::kFaceSizeModel).size(), summary, error));
  EXPECT_EQ(summary.inputs[0].ShapeText(), "[1, 3, 256, 256]");
  EXPECT_EQ(summary.outputs[0].name, "facesize");
}

// Every cut of a real model is refused (never read past the end), except one
// that happens to end between two complete fields of a complete graph.
TEST(OnnxSummary, EveryTruncationIsRefusedSafely) {
  const auto bytes = tarsel::test::ModelBytes(tarsel::test::kFaceSizeModel);
  // Sizes run from 0 to one byte short of the whole model.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    ModelSummary summary;
    std::string error;
    if (!ReadOnnxSummary(bytes.data(), size, summary, error)) {
      EXPECT_FALSE(error.empty()) << size;
    } else {
      EXPECT_FALSE(summary.inputs.empty());
    }
  }
}

}  // namespace
}  // namespace corvane
