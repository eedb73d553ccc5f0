// How far a network looks around each pixel, read from its graph: tiles then
// need a margin of no more than that to give what one pass would give.
#pragma once

#include "onnx_summary.h"

namespace corvane {

// The receptive-field radius, in pixels, of the model's first output over its
// first input: the largest distance, along rows or columns, between an output
// pixel and an input pixel it depends on. Spatial filters (Conv, MaxPool,
// AveragePool with stride 1) add their kernel's reach; point-wise operators
// (arithmetic, activations, Concat along the channels) add none. -1 when the
// graph holds anything else (global pooling, resizing, reshaping, strides), whose
// reach the library cannot tell.
int ModelReach(const ModelSummary& summary);

}  // namespace corvane
