#!/usr/bin/python3
"""Writes Tarsel's two networks as ONNX files with hand-set weights.

    /usr/bin/python3 tools/make_models.py [output-folder]   (default: resources/models)

Run it with Debian's python3 (python3-onnx, python3-numpy). The output is byte for byte the same on every run, and the
committed files under resources/models/ are exactly what this script writes; a test holds the two together.

tarsel.onnx (resource 120)
    input  "input"       float [1, 3, H, W], RGB in 0..1, any H and W
    output "AddRGB/add"  float [1, 4, H, W]
    RGB: the photo with small bright details (shine, specks) pulled down toward the level of their surroundings,
    everything else unchanged and nothing ever brighter than the photo:
        level = max(opening, mean + LEVEL_MARGIN),   RGB = min(photo, level)
    where mean is the KERNEL x KERNEL mean of the photo clipped at its own first mean + LEVEL_MARGIN, so that a speck
    hardly lifts the level it is pulled down to.
    The opening (per channel: erosion then dilation by a KERNEL x KERNEL square) equals the photo wherever a detail
    is at least KERNEL pixels wide, so larger bright areas keep their values. Alone it would set a speck's
    neighbourhood to its darkest pixel, and the dark ringing that JPEG leaves around a bright speck would become a
    dark blotch; holding the level at the KERNEL x KERNEL mean plus a small margin leaves every pixel near that mean
    as it is, so only what stands out above its surroundings comes down.
    Alpha: a smooth skin-tone likelihood in 0..1, judged on the opened photo (so a shine spot counts as the skin
    around it), then blurred by a 7 x 7 binomial kernel.
    Every square filter is run as two separable passes, a row pass and a column pass (the maximum, the mean and the
    binomial blur alike), which is exact for these kernels and costs 2 * k instead of k * k operations a pixel; the
    mean pads with zeros outside the picture, as a square mean would. Minimum and maximum are the Min and Max
    operators. The network's node names, its input "input" and its output "AddRGB/add" are the ones the program
    feeds and reads.
    Reach (receptive-field radius): 2 * (KERNEL // 2) + 3 = 11 pixels, far inside the 96 pixels of tile overlap that
    the program asks for on each side; the inference library reads it from the graph and pads its tiles by no more.

regression_facesize.onnx (resource 124)
    input  "input"     float [1, 3, 256, 256], RGB in 0..1
    output "facesize"  float [1, 1]
    0.05 + the mean skin-tone likelihood, i.e. 0.05 + the fraction of skin-toned pixels: about 0.05 without skin
    (full-length), 0.15..0.25 for 10..20 % skin (half-length), above 0.25 from about 20 % on (close-up).

The skin-tone likelihood (shared by both) is a small two-layer network on R, G, B:
    penalty = sum of relu(f_i) over six hinge features that measure how far the colour lies outside a box of skin
              tones: R - G in 0.04..0.35, G - B in -0.02..0.30, R at least 0.15, R - B at least 0.08
    likelihood = sigmoid(SKIN_CONFIDENCE - SKIN_SHARPNESS * penalty)
so a colour inside the box scores sigmoid(6) = 0.998, and one 0.03 outside it scores 0.5.
Only operators that OpenCV 4.6's ONNX importer reads are used (Neg, MaxPool, Min, Max, Conv, Relu, Sigmoid, Concat,
Add, GlobalAveragePool, Flatten), at opset 13.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
IR_VERSION = 7
PRODUCER = "tarsel-make-models"
PRODUCER_VERSION = "1.0"

KERNEL = 9  # side of the opening's square: bright details narrower than this are removed
LEVEL_MARGIN = 0.02  # how far above the local mean a pixel may stand before it is pulled down
SKIN_CONFIDENCE = 6.0
SKIN_SHARPNESS = 200.0

# Rows: weights on (R, G, B) and bias of one hinge feature; each is > 0 only outside the skin-tone box.
SKIN_HINGES = [
    ((-1.0, 1.0, 0.0), 0.04),   # R - G below 0.04: grey, green or blue
    ((1.0, -1.0, 0.0), -0.35),  # R - G above 0.35: saturated red or orange
    ((0.0, -1.0, 1.0), -0.02),  # G - B below -0.02: bluish or purple
    ((0.0, 1.0, -1.0), -0.30),  # G - B above 0.30: yellow
    ((-1.0, 0.0, 0.0), 0.15),   # R below 0.15: too dark to judge
    ((-1.0, 0.0, 1.0), 0.08),   # R - B below 0.08: no warmth
]

BINOMIAL_7 = np.array([1, 6, 15, 20, 15, 6, 1], dtype=np.float32) / np.float32(64)


def tensor(name, values):
    return numpy_helper.from_array(np.asarray(values, dtype=np.float32), name)


def skin_likelihood(prefix, rgb, initializers, nodes):
    """Appends the skin-tone network on `rgb` ([1, 3, h, w]); returns the name of its [1, 1, h, w] output."""
    hinge_weights = np.array([w for w, _ in SKIN_HINGES], dtype=np.float32).reshape(len(SKIN_HINGES), 3, 1, 1)
    hinge_bias = np.array([b for _, b in SKIN_HINGES], dtype=np.float32)
    sum_weights = np.full((1, len(SKIN_HINGES), 1, 1), -SKIN_SHARPNESS, dtype=np.float32)
    initializers += [
        tensor(f"{prefix}/hinge_w", hinge_weights),
        tensor(f"{prefix}/hinge_b", hinge_bias),
        tensor(f"{prefix}/score_w", sum_weights),
        tensor(f"{prefix}/score_b", [SKIN_CONFIDENCE]),
    ]
    nodes += [
        helper.make_node("Conv", [rgb, f"{prefix}/hinge_w", f"{prefix}/hinge_b"], [f"{prefix}/hinge"],
                         name=f"{prefix}/hinge", kernel_shape=[1, 1]),
        helper.make_node("Relu", [f"{prefix}/hinge"], [f"{prefix}/penalty"], name=f"{prefix}/penalty"),
        helper.make_node("Conv", [f"{prefix}/penalty", f"{prefix}/score_w", f"{prefix}/score_b"], [f"{prefix}/score"],
                         name=f"{prefix}/score", kernel_shape=[1, 1]),
        helper.make_node("Sigmoid", [f"{prefix}/score"], [f"{prefix}/likelihood"], name=f"{prefix}/likelihood"),
    ]
    return f"{prefix}/likelihood"


def max_pool_square(prefix, source, nodes):
    """A KERNEL x KERNEL maximum as two separable passes, padded so the size stays."""
    r = KERNEL // 2
    nodes += [
        helper.make_node("MaxPool", [source], [f"{prefix}/rows"], name=f"{prefix}/rows",
                         kernel_shape=[1, KERNEL], pads=[0, r, 0, r], strides=[1, 1]),
        helper.make_node("MaxPool", [f"{prefix}/rows"], [f"{prefix}/max"], name=f"{prefix}/max",
                         kernel_shape=[KERNEL, 1], pads=[r, 0, r, 0], strides=[1, 1]),
    ]
    return f"{prefix}/max"


def mean_square_plus_margin(name, source, initializers, nodes):
    """The KERNEL x KERNEL mean of each channel (zeros outside the picture) plus LEVEL_MARGIN, as two separable
    depthwise convolutions: a row mean, then a column mean of it with the margin as bias, 2 * KERNEL
    multiplications a pixel instead of KERNEL * KERNEL."""
    r = KERNEL // 2
    row = np.full((3, 1, 1, KERNEL), 1.0 / KERNEL, dtype=np.float32)
    initializers += [
        tensor(f"{name}_rows_w", row),
        tensor(f"{name}_w", row.reshape(3, 1, KERNEL, 1)),
        tensor(f"{name}_b", np.full(3, LEVEL_MARGIN, dtype=np.float32)),
    ]
    nodes += [
        helper.make_node("Conv", [source, f"{name}_rows_w"], [f"{name}_rows"], name=f"{name}_rows",
                         kernel_shape=[1, KERNEL], pads=[0, r, 0, r], group=3),
        helper.make_node("Conv", [f"{name}_rows", f"{name}_w", f"{name}_b"], [name], name=name,
                         kernel_shape=[KERNEL, 1], pads=[r, 0, r, 0], group=3),
    ]
    return name


def make_tarsel():
    initializers, nodes = [], []
    # Erosion is the negated maximum of the negated photo; dilation of the erosion gives the opening.
    nodes.append(helper.make_node("Neg", ["input"], ["Erode/negated"], name="Erode/negate"))
    negated_min = max_pool_square("Erode", "Erode/negated", nodes)
    nodes.append(helper.make_node("Neg", [negated_min], ["Erode/eroded"], name="Erode/eroded"))
    opened = max_pool_square("Dilate", "Erode/eroded", nodes)

    # The floor under the level: the surroundings' mean plus the margin. A first mean still carries part of a
    # bright speck; clipping the photo at it and taking the mean again leaves almost none.
    rough = mean_square_plus_margin("Floor/rough", "input", initializers, nodes)
    nodes.append(helper.make_node("Min", ["input", rough], ["Floor/clipped"], name="Floor/clipped"))
    floor = mean_square_plus_margin("Floor/floor", "Floor/clipped", initializers, nodes)
    nodes += [
        helper.make_node("Max", [opened, floor], ["Level/level"], name="Level/level"),
        # The photo held at most at the level: what stands out above its surroundings comes down.
        helper.make_node("Min", ["input", "Level/level"], ["Photo/levelled"], name="Photo/levelled"),
    ]

    skin = skin_likelihood("Skin", opened, initializers, nodes)
    initializers += [
        tensor("Alpha/rows_w", BINOMIAL_7.reshape(1, 1, 1, 7)),
        tensor("Alpha/blur_w", BINOMIAL_7.reshape(1, 1, 7, 1)),
    ]
    nodes += [
        helper.make_node("Conv", [skin, "Alpha/rows_w"], ["Alpha/rows"], name="Alpha/rows",
                         kernel_shape=[1, 7], pads=[0, 3, 0, 3]),
        helper.make_node("Conv", ["Alpha/rows", "Alpha/blur_w"], ["Alpha/blur"], name="Alpha/blur",
                         kernel_shape=[7, 1], pads=[3, 0, 3, 0]),
        helper.make_node("Concat", ["Photo/levelled", "Alpha/blur"], ["AddRGB/add"], name="AddRGB/add", axis=1),
    ]
    graph = helper.make_graph(
        nodes, "Tarsel",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, "height", "width"])],
        [helper.make_tensor_value_info("AddRGB/add", TensorProto.FLOAT, [1, 4, "height", "width"])],
        initializers)
    return finish(graph)


def make_regression_facesize():
    initializers, nodes = [], []
    skin = skin_likelihood("Skin", "input", initializers, nodes)
    initializers.append(tensor("Offset/b", np.full((1, 1, 1, 1), 0.05, dtype=np.float32)))
    nodes += [
        helper.make_node("GlobalAveragePool", [skin], ["Fraction/mean"], name="Fraction/mean"),
        helper.make_node("Add", ["Fraction/mean", "Offset/b"], ["Offset/add"], name="Offset/add"),
        helper.make_node("Flatten", ["Offset/add"], ["facesize"], name="facesize", axis=1),
    ]
    graph = helper.make_graph(
        nodes, "regression_facesize",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 256, 256])],
        [helper.make_tensor_value_info("facesize", TensorProto.FLOAT, [1, 1])],
        initializers)
    return finish(graph)


def finish(graph):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name=PRODUCER, producer_version=PRODUCER_VERSION)
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    return model


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "models")
    os.makedirs(folder, exist_ok=True)
    for name, model in (("tarsel.onnx", make_tarsel()), ("regression_facesize.onnx", make_regression_facesize())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(model.SerializeToString(deterministic=True))


if __name__ == "__main__":
    main()
