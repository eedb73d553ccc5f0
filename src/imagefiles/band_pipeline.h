// A picture's bands through two stages at once: a serial stage that sees the
// bands one after another, in order, on one thread at a time (a decoder that
// reads a file from its start), and a parallel stage that may take any band
// the serial stage is done with (a conversion of that band's pixels). While
// one thread runs the serial stage on a band, others run the parallel stage on
// the bands before it.
#pragma once

#include <cstdint>
#include <functional>

namespace tarsel {

// Band b works in slot b % slots (a buffer of the caller's); the serial stage
// starts a band only once the parallel stage has finished with the band
// before it in that slot. Up to `threads` threads of the worker pool take
// whichever stage has work, so the call needs no thread to spare: on its
// caller alone it runs the stages band by band. `serial` returns false to
// stop: it starts no later band, and that band goes no further; the bands it
// completed before still go through the parallel stage. Returns the bands
// that the serial stage completed (all of them unless it stopped). An
// exception of either stage stops the run and is passed on once every thread
// has left it.
std::int64_t RunSerialThenParallelBands(std::int64_t bands, int slots, int threads,
                                        const std::function<bool(std::int64_t band, int slot)>& serial,
                                        const std::function<void(std::int64_t band, int slot)>& parallel);

}  // namespace tarsel
