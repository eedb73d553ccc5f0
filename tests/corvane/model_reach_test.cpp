/*
 * Tests ModelReach, which walks a ModelSummary and returns how many pixels around an output pixel
 * the graph reads, or -1 when the graph falls outside what it can bound. Node and Graph build
 * small graphs that cover filters, padding, branches and refusals. The last test reads both
 * embedded models with ReadOnnxSummary.
 */
#include "model_reach.h"

#include <gtest/gtest.h>

#include "corvane_test_support.h"

namespace corvane {
namespace {

NodeSummary Node(std::string op, std::vector<std::string> inputs, std::string output,
                 std::map<std::string, std::vector<std::int64_t>> integers = {},
                 std::map<std::string, std::string> texts = {}) {
  // The second field is left empty, and each node gets a single output.
  return NodeSummary{std::move(op), "", std::move(inputs), {std::move(output)}, std::move(integers), std::move(texts)};
}

// A graph from "x" to "y" with the weights "w" and "b".
ModelSummary Graph(std::vector<NodeSummary> nodes) {
  ModelSummary summary;
  summary.inputs = {TensorSummary{"x", "float", {1, 3, -1, -1}, {}}};
  summary.outputs = {TensorSummary{"y", "float", {1, 3, -1, -1}, {}}};
  // Listing w and b as initializers makes them weights rather than tensors some node must produce.
  summary.initializers = {"w", "b"};
  summary.nodes = std::move(nodes);
  return summary;
}

TEST(ModelReach, SpatialFiltersAddTheirReachAndPointwiseOperatorsNone) {
  // Pads of 1 on each side of a 3 x 3 kernel give a reach of 1.
  const std::map<std::string, std::vector<std::int64_t>> conv3 = {{"kernel_shape", {3, 3}}, {"pads", {1, 1, 1, 1}}};
  // Reaches add along a chain (1 + 1 = 2) and take the larger of joined branches (1 and the 7 x 7
  // pool's 3 give 3). A dilation of 2 stretches a 5 x 5 kernel to 9 pixels, reach 4. One-sided
  // padding of 2 gives 2. SAME_UPPER with an even kernel of 4 pads 3 in total, split as 1 before
  // and 2 after, so the reach is 2.
  const struct {
    const char* what;
    ModelSummary graph;
    int reach;
  } cases[] = {
      {"a 3 x 3 convolution", Graph({Node("Conv", {"x", "w", "b"}, "y", conv3)}), 1},
      {"two of them with an activation between",
       Graph({Node("Conv", {"x", "w"}, "a", conv3), Node("Relu", {"a"}, "r"), Node("Conv", {"r", "w"}, "y", conv3)}),
       2},
      {"a dilated 5 x 5 kernel", Graph({Node("Conv", {"x", "w"}, "y", {{"kernel_shape", {5, 5}},
                                                                       {"dilations", {2, 2}},
                                                                       {"pads", {4, 4, 4, 4}}})}),
       4},
      {"padding only on one side", Graph({Node("MaxPool", {"x"}, "y", {{"kernel_shape", {1, 3}},
                                                                        {"pads", {0, 0, 0, 2}}})}),
       2},
      {"same padding, even kernel", Graph({Node("AveragePool", {"x"}, "y", {{"kernel_shape", {4, 4}}},
                                                {{"auto_pad", "SAME_UPPER"}})}),
       2},
      {"branches joined along the channels",
       Graph({Node("Conv", {"x", "w"}, "a", conv3),
              Node("MaxPool", {"x"}, "m", {{"kernel_shape", {7, 7}}, {"pads", {3, 3, 3, 3}}}),
              Node("Concat", {"a", "m"}, "y", {{"axis", {1}}})}),
       3},
      {"arithmetic with a weight", Graph({Node("Add", {"x", "w"}, "y")}), 0},
      {"joined along the rows", Graph({Node("Concat", {"x", "x"}, "y", {{"axis", {2}}})}), -1},
      {"a stride", Graph({Node("MaxPool", {"x"}, "y", {{"kernel_shape", {2, 2}}, {"strides", {2, 2}}})}), -1},
      {"global pooling", Graph({Node("GlobalAveragePool", {"x"}, "y")}), -1},
      {"a tensor nobody makes", Graph({Node("Add", {"x", "z"}, "y")}), -1},
      {"a pixel-dependent kernel", Graph({Node("Conv", {"x", "x"}, "y", conv3)}), -1},
  };
  // Strides, joins along rows, global pooling, an input nobody produces and a kernel taken from
  // the image itself all give -1.
  for (const auto& test : cases) EXPECT_EQ(ModelReach(test.graph), test.reach) << test.what;
}

// The retouching network looks 11 pixels around (opening 8, then the alpha's
// blur 3); the portrait-scale network pools the whole picture.
TEST(ModelReach, OfTheProgramsModels) {
  const struct {
    int id;
    int reach;
  } models[] = {{tarsel::test::kTarselModel, 11}, {tarsel::test::kFaceSizeModel, -1}};
  for (const auto& model : models) {
    const auto bytes = tarsel::test::ModelBytes(model.id);
    ModelSummary summary;
    std::string error;
    ASSERT_TRUE(ReadOnnxSummary(bytes.data(), bytes.size(), summary, error)) << error;
    EXPECT_EQ(ModelReach(summary), model.reach) << model.id;
  }
}

}  // namespace
}  // namespace corvane
