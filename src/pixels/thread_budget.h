// How many threads the program's pixel work uses, decided here and nowhere
// else. The threads themselves are the worker pool's (RunRowSlices): kept
// from one call to the next, never started per call.
#pragma once

namespace tarsel {

// The splits the design fixes: the darken blend, the mask preview, the box
// average and the output copies go in this many parts...
inline constexpr int kPixelJobThreads = 10;
// ...a photo-to-monitor colour transform in this many (RGB)...
inline constexpr int kRgbTransformThreads = 10;
// ...and an RGBA one of a large picture in this many.
inline constexpr int kRgbaTransformThreads = 16;

// The pool keeps at most this many threads: two calls of the largest split
// at once (the processing worker's and a thumbnail's or the window's) each
// get a thread per part; a slice beyond it runs on its caller.
inline constexpr int kWorkerPoolThreads = 2 * kRgbaTransformThreads;

// For the work whose split the design leaves open (importing a decoded
// photo, the save's conversion, the thumbnail's reduction): one part per
// processor that this process may run on, at least one.
int ProcessorThreads();

}  // namespace tarsel
