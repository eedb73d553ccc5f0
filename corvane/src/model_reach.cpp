#include "model_reach.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_map>

namespace corvane {

namespace {

// Which input pixels an output pixel o of a tensor depends on, per axis (rows,
// then columns): o - before .. o + after. A constant (a weight) depends on none.
struct Window {
  bool constant = false;
  std::array<std::int64_t, 2> before{};
  std::array<std::int64_t, 2> after{};
};

using Windows = std::unordered_map<std::string, Window>;

// Operators that combine values of the same pixel only.
const std::set<std::string>& PointwiseOperators() {
  static const std::set<std::string> operators = {
      "Abs",  "Add",      "BatchNormalization", "Cast",  "Ceil",     "Clip",   "Div",       "Dropout",
      "Elu",  "Erf",      "Exp",                "Floor", "HardSigmoid", "Identity", "LeakyRelu", "Log",
      "Max",  "Mean",     "Min",                "Mul",   "Neg",      "Pow",    "PRelu",     "Reciprocal",
      "Relu", "Round",    "Selu",               "Sigmoid", "Sign",   "Softplus", "Sqrt",    "Sub",
      "Sum",  "Tanh"};
  return operators;
}

std::vector<std::int64_t> IntegersOr(const NodeSummary& node, const char* name, std::vector<std::int64_t> fallback) {
  const auto found = node.integers.find(name);
  return found != node.integers.end() ? found->second : fallback;
}

// A filter with a two-dimensional kernel and stride 1 (Conv, MaxPool,
// AveragePool) applied to `input`; nothing when its reach cannot be told.
std::optional<Window> AfterFilter(const NodeSummary& node, Window window) {
  const auto kernel = IntegersOr(node, "kernel_shape", {});
  const auto strides = IntegersOr(node, "strides", {1, 1});
  const auto dilations = IntegersOr(node, "dilations", {1, 1});
  auto pads = IntegersOr(node, "pads", {0, 0, 0, 0});
  if (kernel.size() != 2 || strides.size() != 2 || dilations.size() != 2 || pads.size() != 4) return std::nullopt;
  const auto text = node.texts.find("auto_pad");
  const std::string autoPad = text != node.texts.end() ? text->second : "NOTSET";
  for (int axis = 0; axis < 2; ++axis) {
    if (strides[axis] != 1 || kernel[axis] < 1 || dilations[axis] < 1) return std::nullopt;
    const std::int64_t extent = (kernel[axis] - 1) * dilations[axis] + 1;
    if (autoPad == "VALID") {
      pads[axis] = 0;
    } else if (autoPad == "SAME_UPPER") {
      pads[axis] = (extent - 1) / 2;
    } else if (autoPad == "SAME_LOWER") {
      pads[axis] = extent - 1 - (extent - 1) / 2;
    } else if (autoPad != "NOTSET" && !autoPad.empty()) {
      return std::nullopt;
    }
    window.before[axis] += pads[axis];
    window.after[axis] += extent - 1 - pads[axis];
  }
  return window;
}

// The union of the inputs' windows; nothing when an input is unknown.
std::optional<Window> Combined(const NodeSummary& node, const Windows& windows) {
  Window combined;
  combined.constant = true;
  for (const std::string& input : node.inputs) {
    if (input.empty()) continue;  // an optional input left out
    const auto found = windows.find(input);
    if (found == windows.end()) return std::nullopt;
    const Window& window = found->second;
    if (window.constant) continue;
    if (combined.constant) {
      combined = window;
      continue;
    }
    for (int axis = 0; axis < 2; ++axis) {
      combined.before[axis] = std::max(combined.before[axis], window.before[axis]);
      combined.after[axis] = std::max(combined.after[axis], window.after[axis]);
    }
  }
  return combined;
}

std::optional<Window> Through(const NodeSummary& node, const Windows& windows) {
  if (!node.domain.empty() && node.domain != "ai.onnx") return std::nullopt;
  const std::string& op = node.opType;
  if (op == "Constant") return Window{true, {}, {}};
  if (op == "Conv" || op == "MaxPool" || op == "AveragePool") {
    if (node.inputs.empty()) return std::nullopt;
    const auto data = windows.find(node.inputs[0]);
    if (data == windows.end() || data->second.constant) return std::nullopt;
    // The weights and the bias are constants: only the data input matters.
    for (std::size_t i = 1; i < node.inputs.size(); ++i) {
      const auto weight = windows.find(node.inputs[i]);
      if (weight == windows.end() || !weight->second.constant) return std::nullopt;
    }
    return AfterFilter(node, data->second);
  }
  if (op == "Concat") {
    const auto axis = IntegersOr(node, "axis", {});
    if (axis.size() != 1 || (axis[0] != 1 && axis[0] != -3)) return std::nullopt;
    return Combined(node, windows);
  }
  if (PointwiseOperators().contains(op)) return Combined(node, windows);
  return std::nullopt;
}

}  // namespace

int ModelReach(const ModelSummary& summary) {
  if (summary.inputs.empty() || summary.outputs.empty()) return -1;
  Windows windows;
  for (const std::string& name : summary.initializers) windows[name] = Window{true, {}, {}};
  windows[summary.inputs.front().name] = Window{};
  for (const NodeSummary& node : summary.nodes) {
    const std::optional<Window> window = Through(node, windows);
    for (const std::string& output : node.outputs) {
      // An output whose reach is unknown stays out of the map, and so does
      // everything computed from it.
      if (window) windows[output] = *window;
      else windows.erase(output);
    }
  }
  const auto found = windows.find(summary.outputs.front().name);
  if (found == windows.end()) return -1;
  const Window& window = found->second;
  std::int64_t reach = 0;
  for (int axis = 0; axis < 2; ++axis) reach = std::max({reach, window.before[axis], window.after[axis]});
  return reach > (1 << 20) ? -1 : static_cast<int>(reach);
}

}  // namespace corvane
