/*
 * Decodes an ONNX model's protocol-buffer bytes by hand into a ModelSummary: IR version, producer,
 * opset, graph name, nodes with their integer and text attributes, inputs, outputs, initializer
 * names and parameter count. MessageReader steps through the records of one message. Each Read
 * function loops over its message and opens a new reader on a string_view slice for nested
 * payloads, so bytes are copied only when a value is kept. Fields not listed are skipped, as is a
 * listed field with an unexpected wire type. Any structural error throws MalformedModel, which
 * only ReadOnnxSummary catches and turns into an error text.
 */
#include "onnx_summary.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>

namespace corvane {

namespace {

// Field numbers of onnx.proto (ModelProto, GraphProto, …) that the summary reads.
namespace field {
constexpr int kModelIrVersion = 1, kModelProducerName = 2, kModelProducerVersion = 3, kModelGraph = 7,
              kModelOpsetImport = 8;
constexpr int kOpsetDomain = 1, kOpsetVersion = 2;
constexpr int kGraphNode = 1, kGraphName = 2, kGraphInitializer = 5, kGraphInput = 11, kGraphOutput = 12;
constexpr int kTensorDims = 1, kTensorName = 8;
constexpr int kValueInfoName = 1, kValueInfoType = 2;
constexpr int kTypeTensor = 1;
constexpr int kTensorTypeElemType = 1, kTensorTypeShape = 2;
constexpr int kShapeDim = 1;
constexpr int kDimValue = 1, kDimParam = 2;
constexpr int kNodeInput = 1, kNodeOutput = 2, kNodeOpType = 4, kNodeAttribute = 5, kNodeDomain = 7;
constexpr int kAttributeName = 1, kAttributeInteger = 3, kAttributeText = 4, kAttributeIntegers = 8;
}  // namespace field

// Protocol-buffer wire types; the group types 3 and 4 are not listed and so are rejected as
// unknown.
enum WireType { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

struct MalformedModel : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::uint64_t ReadVarint(std::string_view bytes, std::size_t& position) {
  std::uint64_t value = 0;
  // Base-128 digits, lowest first, with the top bit set on all but the last byte: bytes 0x96 0x01
  // give 0x16 | (1 << 7) = 150. The shifts 0 to 63 allow at most ten bytes.
  for (int shift = 0; shift < 64; shift += 7) {
    if (position >= bytes.size()) throw MalformedModel("the data ends inside a number");
    const auto byte = static_cast<std::uint8_t>(bytes[position++]);
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
  throw MalformedModel("a number is too long");
}

// One protocol-buffer message: a sequence of (field, wire type, value) records.
class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes) : bytes_(bytes) {}

  bool Next() {
    // Ends only at the exact end of the data; a record cut short throws instead.
    if (position_ >= bytes_.size()) return false;
    const std::uint64_t key = ReadVarint();
    // The key packs field << 3 | wire. For example, 0x3A = 58 gives field 7 and wire 2, the
    // model's graph.
    field_ = static_cast<int>(key >> 3);
    wire_ = static_cast<int>(key & 7);
    if (field_ == 0) throw MalformedModel("field number 0");
    switch (wire_) {
      case kVarint:
        varint_ = ReadVarint();
        break;
      case kFixed64:
        Skip(8);
        break;
      case kFixed32:
        Skip(4);
        break;
      case kLengthDelimited: {
        const std::uint64_t length = ReadVarint();
        // Compared with the bytes left rather than position + length, so a huge length cannot
        // overflow the sum.
        if (length > bytes_.size() - position_) throw MalformedModel("a field runs past the end of the data");
        // The payload is a view into the same buffer and is valid only while the caller's bytes
        // live.
        payload_ = bytes_.substr(position_, length);
        position_ += length;
        break;
      }
      default:
        throw MalformedModel("unknown wire type " + std::to_string(wire_));
    }
    return true;
  }

  int field() const { return field_; }
  bool Is(int field, WireType wire) const { return field_ == field && wire_ == wire; }
  // Negative int64 values are encoded as ten-byte two's complement, so the cast restores them.
  // Meaningful only right after a varint record.
  std::int64_t Integer() const { return static_cast<std::int64_t>(varint_); }
  std::string_view Payload() const { return payload_; }

 private:
  std::uint64_t ReadVarint() { return corvane::ReadVarint(bytes_, position_); }
  void Skip(std::size_t count) {
    // Same overflow-free bound as for length-delimited fields.
    if (count > bytes_.size() - position_) throw MalformedModel("a field runs past the end of the data");
    position_ += count;
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
  int field_ = 0;
  int wire_ = 0;
  std::uint64_t varint_ = 0;
  std::string_view payload_;
};

std::string ElementTypeName(std::int64_t type) {
  static constexpr const char* kNames[] = {"undefined", "float",  "uint8",  "int8",     "uint16",    "int16",
                                           "int32",     "int64",  "string", "bool",     "float16",   "double",
                                           "uint32",    "uint64", "complex64", "complex128", "bfloat16"};
  // Positions follow ONNX's element-type numbers: 1 gives "float", 7 gives "int64", and 20 or -1
  // give "type 20" or "type -1".
  if (type >= 0 && type < static_cast<std::int64_t>(std::size(kNames))) return kNames[type];
  return "type " + std::to_string(type);
}

void ReadDimension(std::string_view bytes, TensorSummary& tensor) {
  // -1 marks a dimension without a fixed size; its symbolic name is kept only in that case.
  std::int64_t size = -1;
  std::string name;
  for (MessageReader dim(bytes); dim.Next();) {
    if (dim.Is(field::kDimValue, kVarint)) size = dim.Integer();
    if (dim.Is(field::kDimParam, kLengthDelimited)) name = dim.Payload();
  }
  tensor.dims.push_back(size);
  // dimNames stays the same length as dims, which ShapeText indexes in step.
  tensor.dimNames.push_back(size >= 0 ? std::string() : name);
}

TensorSummary ReadValueInfo(std::string_view bytes) {
  TensorSummary tensor;
  // Stays "undefined" when the value info carries no element type.
  tensor.elementType = ElementTypeName(0);
  for (MessageReader info(bytes); info.Next();) {
    if (info.Is(field::kValueInfoName, kLengthDelimited)) tensor.name = info.Payload();
    if (!info.Is(field::kValueInfoType, kLengthDelimited)) continue;
    // Walks TypeProto, then its tensor type, then the shape's dims. A non-tensor type leaves the
    // shape empty.
    for (MessageReader type(info.Payload()); type.Next();) {
      if (!type.Is(field::kTypeTensor, kLengthDelimited)) continue;
      for (MessageReader tensorType(type.Payload()); tensorType.Next();) {
        if (tensorType.Is(field::kTensorTypeElemType, kVarint)) tensor.elementType = ElementTypeName(tensorType.Integer());
        if (!tensorType.Is(field::kTensorTypeShape, kLengthDelimited)) continue;
        for (MessageReader shape(tensorType.Payload()); shape.Next();) {
          if (shape.Is(field::kShapeDim, kLengthDelimited)) ReadDimension(shape.Payload(), tensor);
        }
      }
    }
  }
  return tensor;
}

std::int64_t CheckedProduct(std::int64_t count, std::int64_t dim) {
  std::int64_t product = 0;
  // A negative dimension or an overflowing product throws. A zero dimension gives a count of 0.
  if (dim < 0 || __builtin_mul_overflow(count, dim, &product)) throw MalformedModel("a weight tensor has an impossible size");
  return product;
}

// Name and value count of an initializer.
std::pair<std::string, std::int64_t> ReadInitializer(std::string_view bytes) {
  std::string name;
  // Starts at 1 so a scalar without dims counts one value; dims 64, 3, 3, 3 give 1728.
  std::int64_t count = 1;
  for (MessageReader tensor(bytes); tensor.Next();) {
    if (tensor.Is(field::kTensorName, kLengthDelimited)) name = tensor.Payload();
    if (tensor.Is(field::kTensorDims, kVarint)) count = CheckedProduct(count, tensor.Integer());
    // Repeated integers may come one record each or packed into a single length-delimited record,
    // so both forms are accepted.
    if (tensor.Is(field::kTensorDims, kLengthDelimited)) {  // packed dims
      const std::string_view packed = tensor.Payload();
      for (std::size_t position = 0; position < packed.size();) {
        count = CheckedProduct(count, static_cast<std::int64_t>(ReadVarint(packed, position)));
      }
    }
  }
  return {name, count};
}

void ReadAttribute(std::string_view bytes, NodeSummary& node) {
  std::string name;
  std::vector<std::int64_t> integers;
  std::string text;
  bool hasText = false;
  for (MessageReader attribute(bytes); attribute.Next();) {
    if (attribute.Is(field::kAttributeName, kLengthDelimited)) name = attribute.Payload();
    // A single `i` value and unpacked `ints` elements share one list, so Concat's "axis" arrives
    // as a one-element vector.
    if (attribute.Is(field::kAttributeInteger, kVarint) || attribute.Is(field::kAttributeIntegers, kVarint)) {
      integers.push_back(attribute.Integer());
    }
    if (attribute.Is(field::kAttributeIntegers, kLengthDelimited)) {  // packed
      const std::string_view packed = attribute.Payload();
      for (std::size_t position = 0; position < packed.size();) {
        integers.push_back(static_cast<std::int64_t>(ReadVarint(packed, position)));
      }
    }
    if (attribute.Is(field::kAttributeText, kLengthDelimited)) {
      text = attribute.Payload();
      hasText = true;
    }
  }
  // Float, tensor and graph attributes are dropped. A later attribute with the same name replaces
  // an earlier one.
  if (hasText) node.texts[name] = text;
  if (!integers.empty()) node.integers[name] = std::move(integers);
}

NodeSummary ReadNode(std::string_view bytes) {
  NodeSummary node;
  for (MessageReader reader(bytes); reader.Next();) {
    // Inputs keep their order, including the empty names of optional inputs left out, which the
    // reach analysis skips.
    if (reader.Is(field::kNodeInput, kLengthDelimited)) node.inputs.emplace_back(reader.Payload());
    if (reader.Is(field::kNodeOutput, kLengthDelimited)) node.outputs.emplace_back(reader.Payload());
    if (reader.Is(field::kNodeOpType, kLengthDelimited)) node.opType = reader.Payload();
    if (reader.Is(field::kNodeDomain, kLengthDelimited)) node.domain = reader.Payload();
    if (reader.Is(field::kNodeAttribute, kLengthDelimited)) ReadAttribute(reader.Payload(), node);
  }
  return node;
}

void ReadGraph(std::string_view bytes, ModelSummary& summary) {
  std::set<std::string> initializerNames;
  std::vector<TensorSummary> declaredInputs;
  for (MessageReader graph(bytes); graph.Next();) {
    if (graph.Is(field::kGraphNode, kLengthDelimited)) {
      ++summary.nodeCount;
      summary.nodes.push_back(ReadNode(graph.Payload()));
    }
    if (graph.Is(field::kGraphName, kLengthDelimited)) summary.graphName = graph.Payload();
    if (graph.Is(field::kGraphInput, kLengthDelimited)) declaredInputs.push_back(ReadValueInfo(graph.Payload()));
    if (graph.Is(field::kGraphOutput, kLengthDelimited)) summary.outputs.push_back(ReadValueInfo(graph.Payload()));
    if (graph.Is(field::kGraphInitializer, kLengthDelimited)) {
      auto [name, count] = ReadInitializer(graph.Payload());
      initializerNames.insert(name);
      summary.initializers.push_back(name);
      // The parameter total adds each initializer's value count with an overflow check.
      if (__builtin_add_overflow(summary.parameterCount, count, &summary.parameterCount)) {
        throw MalformedModel("the weights have an impossible size");
      }
    }
  }
  // Older writers list the weights among the inputs too.
  for (auto& input : declaredInputs) {
    if (!initializerNames.contains(input.name)) summary.inputs.push_back(std::move(input));
  }
}

}  // namespace

// Dims -1, 3, -1 with names "N", "", "" give "[N, 3, ?]".
std::string TensorSummary::ShapeText() const {
  std::string text = "[";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i > 0) text += ", ";
    text += dims[i] >= 0 ? std::to_string(dims[i]) : (dimNames[i].empty() ? "?" : dimNames[i]);
  }
  return text + "]";
}

bool ReadOnnxSummary(const std::uint8_t* bytes, std::size_t size, ModelSummary& summary, std::string& error) {
  // Reset first so no field of an earlier call survives into this one.
  summary = ModelSummary{};
  if (bytes == nullptr || size == 0) {
    error = "The model data is empty.";
    return false;
  }
  try {
    bool hasGraph = false;
    std::string producerName, producerVersion;
    for (MessageReader model(std::string_view(reinterpret_cast<const char*>(bytes), size)); model.Next();) {
      if (model.Is(field::kModelIrVersion, kVarint)) summary.irVersion = model.Integer();
      if (model.Is(field::kModelProducerName, kLengthDelimited)) producerName = model.Payload();
      if (model.Is(field::kModelProducerVersion, kLengthDelimited)) producerVersion = model.Payload();
      if (model.Is(field::kModelGraph, kLengthDelimited)) {
        hasGraph = true;
        ReadGraph(model.Payload(), summary);
      }
      if (model.Is(field::kModelOpsetImport, kLengthDelimited)) {
        std::string domain;
        std::int64_t version = 0;
        for (MessageReader opset(model.Payload()); opset.Next();) {
          if (opset.Is(field::kOpsetDomain, kLengthDelimited)) domain = opset.Payload();
          if (opset.Is(field::kOpsetVersion, kVarint)) version = opset.Integer();
        }
        // Only the default domain sets the opset. If it is imported more than once, the last entry
        // wins.
        if (domain.empty() || domain == "ai.onnx") summary.opsetVersion = version;
      }
    }
    summary.producer = producerVersion.empty() ? producerName : producerName + " " + producerVersion;
    // A missing or non-positive IR version is treated like a missing graph.
    if (!hasGraph || summary.irVersion <= 0) {
      error = "The data is not an ONNX model: it has no graph.";
      return false;
    }
    // Inputs here exclude weights, so a graph whose only inputs are initializers is rejected.
    if (summary.nodeCount == 0 || summary.inputs.empty() || summary.outputs.empty()) {
      error = "The ONNX model is incomplete: its graph needs at least one node, one input and one output.";
      return false;
    }
    return true;
  } catch (const MalformedModel& malformed) {
    // For example, a key holding field 0 yields "The data is not an ONNX model: field number 0."
    error = std::string("The data is not an ONNX model: ") + malformed.what() + ".";
    return false;
  }
}

}  // namespace corvane
