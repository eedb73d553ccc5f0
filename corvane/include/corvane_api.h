/* The inference library's C interface: the image record, the progress callback
 * and one function-pointer type per entry point. The library exports the
 * seventeen entry points below with C linkage under exactly these names; the
 * program loads it at run time and binds them by name, so it needs only the
 * types, never a link to the library.
 *
 * Every entry point but createContext takes the context first (the tiled
 * prediction takes its result record before it). Texts are NUL-terminated
 * UTF-8. No entry point throws; failures are reported by the result and the
 * context's error text, which every call on a context but getErrorText clears
 * when it starts. Calls that use or change a context's model or results are
 * serialised by the context's own lock; the text calls (getErrorText,
 * getCorvaneVersion, getNNEngineInformation, getDeviceNameByIndex,
 * getModelInformation) and initializeCorvane never wait for them. Different
 * contexts work side by side. */
#ifndef CORVANE_API_H
#define CORVANE_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVANE_ERROR_TEXT_CAPACITY 2048
#define CORVANE_ENGINE_TEXT_CAPACITY 1024
#define CORVANE_MODEL_TEXT_CAPACITY 2048
#define CORVANE_INSTANCE_NAME_CAPACITY 256

/* An interleaved float image: width x height pixels of `channels` floats, rows
 * top-down. Images returned by the library live in the library's memory. */
typedef struct CorvaneImage {
  int32_t width;
  int32_t height;
  int32_t channels;
  float* data;
} CorvaneImage;

typedef struct CorvaneContextData* CorvaneContext;

/* Called on the predicting thread with the share of the work done, 0 to 100:
 * before the first tile, as the tiles that this thread runs finish, and with
 * 100 at the end; returning true stops the prediction. It may call the text
 * calls on any context, the one it reports on included; a call that would
 * work on the context whose prediction called it fails at once, with an error
 * text, instead of waiting for that prediction. */
typedef bool (*CorvaneProgressCallback)(void* user, float percent);

/* A context for one model on the OpenCL device `deviceIndex` (the first device
 * when the index is past the last). The network runs through OpenCL on that
 * device when it is a GPU (on any kind of device when OpenCV's switch
 * OPENCV_DNN_OPENCL_ALLOW_ALL_DEVICES is on, as OpenCV's DNN module itself
 * requires), else on the processor with OpenCV's own code; the engine
 * information names the device that ran it. `instanceName` names the context
 * in its texts and must be shorter than CORVANE_INSTANCE_NAME_CAPACITY bytes.
 * Null on failure; getErrorText(NULL, ...) then tells why. */
typedef CorvaneContext (*CorvaneCreateContextFn)(int32_t deviceIndex, const char* instanceName);

/* Releases the context with its model and its result memory. */
typedef void (*CorvaneDeleteContextFn)(CorvaneContext ctx);

/* The interface version, 1.2. The other arguments are reserved: null, null, 0. */
typedef float (*CorvaneGetVersionFn)(CorvaneContext ctx, const void* reserved1, const void* reserved2,
                                     int32_t reserved3);

/* Tells the context the caller's settings folder and chosen GPU index; the
 * device of an existing context does not change. `buffer` (1024 bytes) is
 * reserved for the library and left as it is. Returns false for a null context. */
typedef bool (*CorvaneInitializeFn)(CorvaneContext ctx, const char* settingsFolder, int32_t gpuIndex, char* buffer);

/* Loads an ONNX model from memory, replacing the context's model. The two
 * texts are reserved (pass empty texts). False, with an error text, when the
 * bytes are not a model that the engine can run. */
typedef bool (*CorvaneLoadModelFn)(CorvaneContext ctx, const uint8_t* modelBytes, uint32_t byteCount,
                                   const char* reserved1, const char* reserved2);

/* Releases the context's model. */
typedef void (*CorvaneDeallocateModelFn)(CorvaneContext ctx);

/* Runs an image-to-image model over `input` by overlapping tiles and stores in
 * *result an image of the input's width and height with the model's output
 * channels (4 for the retouching model), values in 0..1, in the library's
 * memory until the next prediction on the context or deallocateImage.
 *
 * Scale: a tile count of n (its magnitude; 0 counts as 1) has the network
 * work on the photo reduced to 1/n of its width and height by area averages
 * (n = 1: the photo itself; never finer). The output is brought back to the
 * photo: channels that stand for the photo's own (the first ones, when the
 * output has at least as many channels as the network reads) keep the
 * photo's full-resolution values wherever the network left the reduced photo
 * unchanged, and near what it darkened are held at most at its values
 * interpolated over the darkened pixels alone (at least, near what it
 * brightened); other channels are interpolated bilinearly.
 *
 * Tiles: the reduced photo is reflect-padded by a margin of half the overlap,
 * (tileSize - tileStep) / 2, or the model's reach (its receptive-field radius,
 * read from its graph) when that is smaller, and only the inner part of each
 * tile is written, so the result equals one pass of the model over the whole
 * padded photo at that scale whenever the model's reach is within the
 * margin. With a negative tileCount the tiles are exactly tileSize pixels
 * square (less where the padded photo is smaller). Otherwise the library
 * sizes them: on the processor, cores of about 256 pixels that run side by
 * side on OpenCV's threads; on an OpenCL device, the whole padded photo when
 * it has at most 4 megapixels, else near-square tiles of about that size.
 * A request beyond the budget is refused, with an error text, before any
 * work: a tile of more than 4 megapixels (margins included), or tiles that
 * together, each counted as its pixels plus 1024, come to more than 8 times
 * the padded photo. Input channels beyond the model's are ignored (an RGBA
 * photo is predicted from its RGB).
 *
 * On failure *result is empty (no data, all sizes 0) and the error text says
 * why; when `progress` asked to stop, *result is empty and the error text too. */
typedef void (*CorvanePredictByTilesImageFloatFn)(CorvaneImage* result, CorvaneContext ctx, const CorvaneImage* input,
                                                  int32_t tileSize, int32_t tileStep, int32_t tileCount,
                                                  CorvaneProgressCallback progress, void* user);

/* The same tiled prediction on raw interleaved pixels; returns the result's
 * data (width x height x the model's output channels, interleaved) or null. */
typedef const float* (*CorvanePredictByTilesFloatFn)(CorvaneContext ctx, const float* pixels, int32_t width,
                                                     int32_t height, int32_t channels, int32_t tileSize,
                                                     int32_t tileStep, int32_t tileCount,
                                                     CorvaneProgressCallback progress, void* user);

/* The same tiled prediction on 8-bit interleaved pixels (0..255); returns the
 * result as 8-bit interleaved pixels with the model's output channels, or null. */
typedef const uint8_t* (*CorvanePredictByTilesFn)(CorvaneContext ctx, const uint8_t* pixels, int32_t width,
                                                  int32_t height, int32_t channels, int32_t tileSize,
                                                  int32_t tileStep, int32_t tileCount,
                                                  CorvaneProgressCallback progress, void* user);

/* Runs the model once on the whole interleaved image (no tiles, no padding)
 * and returns its first output as the model lays it out (for an image output:
 * planar, channel by channel), in library memory until the next prediction or
 * deallocateImage; for the regression model the first value is its answer.
 * `reserved` is not used (pass false). Null on failure. */
typedef const float* (*CorvanePredictFloatFn)(CorvaneContext ctx, const float* pixels, int32_t width, int32_t height,
                                              int32_t channels, bool reserved);

/* predictFloat for models with two or three inputs, given in the model's order. */
typedef const float* (*CorvanePredict2InputsFloatFn)(CorvaneContext ctx, const float* pixels1, int32_t width1,
                                                     int32_t height1, int32_t channels1, const float* pixels2,
                                                     int32_t width2, int32_t height2, int32_t channels2);
typedef const float* (*CorvanePredict3InputsFloatFn)(CorvaneContext ctx, const float* pixels1, int32_t width1,
                                                     int32_t height1, int32_t channels1, const float* pixels2,
                                                     int32_t width2, int32_t height2, int32_t channels2,
                                                     const float* pixels3, int32_t width3, int32_t height3,
                                                     int32_t channels3);

/* Releases the memory of the context's last prediction. */
typedef void (*CorvaneDeallocateImageFn)(CorvaneContext ctx);

/* Copies the context's last error text (empty when the last call succeeded)
 * into `buffer`, at most `capacity` bytes (capped at
 * CORVANE_ERROR_TEXT_CAPACITY) including the closing NUL. With a null
 * context: why the last createContext failed. */
typedef void (*CorvaneGetErrorTextFn)(CorvaneContext ctx, char* buffer, int32_t capacity);

/* Stores the number of OpenCL devices in *deviceCount (0 when there is no
 * OpenCL platform) and, when `text` is not null, fills it (1024 bytes) with
 * "key: value" lines on the engine and the devices. */
typedef void (*CorvaneGetNNEngineInformationFn)(CorvaneContext ctx, const char* productName, char* text,
                                                int32_t* deviceCount);

/* The name of OpenCL device `index` (from 0), valid as long as the library is
 * loaded; null past the last device. */
typedef const char* (*CorvaneGetDeviceNameByIndexFn)(CorvaneContext ctx, int32_t index);

/* Fills `text` (2048 bytes) with "key: value" lines on the loaded model: its
 * inputs, outputs and size. `modelIndex` is 0, the context's one model. */
typedef void (*CorvaneGetModelInformationFn)(CorvaneContext ctx, const char* productName, int32_t modelIndex,
                                             char* text);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_API_H */
