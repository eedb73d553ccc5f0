// What an ONNX model file declares about itself, read straight from its
// protocol-buffer bytes: enough to tell a model from other data before the
// engine parses it, to feed and read it by name, and to describe it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

struct TensorSummary {
  std::string name;
  std::string elementType;  // "float", "uint8", …
  // One entry per dimension: its size, or -1 when it is free (named or unknown).
  std::vector<std::int64_t> dims;
  std::vector<std::string> dimNames;  // the name of a free dimension, else empty

  // "[1, 3, height, width]"
  std::string ShapeText() const;
};

// One operator of the graph with the attributes that tell its spatial reach.
struct NodeSummary {
  std::string opType;
  std::string domain;  // empty for the standard operators
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::map<std::string, std::vector<std::int64_t>> integers;  // integer and integer-list attributes
  std::map<std::string, std::string> texts;                   // text attributes
};

struct ModelSummary {
  std::int64_t irVersion = 0;
  std::int64_t opsetVersion = 0;  // of the standard operator set
  std::string producer;           // name and version, as the writing tool gave them
  std::string graphName;
  std::int64_t nodeCount = 0;
  std::int64_t parameterCount = 0;  // values held in the initializers
  std::vector<TensorSummary> inputs;   // the real inputs, without initializers
  std::vector<TensorSummary> outputs;
  std::vector<std::string> initializers;  // names of the constant tensors (weights)
  std::vector<NodeSummary> nodes;         // in the graph's order, which ONNX requires to be topological
};

// Reads the summary of the ONNX model in `bytes`. False, with `error` saying
// what is wrong, when the bytes are not a well-formed model with a graph of at
// least one node, one input and one output.
bool ReadOnnxSummary(const std::uint8_t* bytes, std::size_t size, ModelSummary& summary, std::string& error);

}  // namespace corvane
