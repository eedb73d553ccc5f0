// The batch thread: loads, processes and saves every waiting photo of the
// batch list, one after another, and reports the outcome with a toast. It is
// stopped from outside only through the batch state (cancelled, interrupted,
// cleared) and by any error queued during the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace tarsel {

class PhotoEngine;
class BatchImage;

// How often the run looks whether a save it waits for has ended.
inline constexpr std::chrono::milliseconds kSaveWaitInterval{50};

// The batch thread's entry: RunBatch, with an exception that escapes it
// reported and the batch left interrupted instead of ending the program.
void RunBatchThread(PhotoEngine& engine);

// The thread's body over `engine`'s batch list, which its starter has marked
// running: a cancel, clear or change that came before the thread got going
// ends the run at once. Processes the entries listed when it starts that are
// still waiting; entries added meanwhile wait for the next run.
void RunBatch(PhotoEngine& engine);

// Whether the run must stop at `entry`: the batch is no longer running, or an
// error is pending. A stopped entry goes back to waiting (unless it is
// already saved or not saved) so that a resume processes it again.
bool ShouldStopBatch(PhotoEngine& engine, BatchImage& entry);

// Makes the batch's output folder (with its parents) when it is missing.
// False, with "Saving Image Error" queued, when it cannot be made.
bool MakeBatchOutputFolder(PhotoEngine& engine, const std::filesystem::path& folder);

// "Batching in process: " with the 1-based entry number and the count.
std::string BatchStatusText(std::size_t index, std::size_t count);

}  // namespace tarsel
