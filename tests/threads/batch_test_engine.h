// An engine for the batch tests: it loads photos for real, records what the
// batch asked of it, and saves the way the window does, on the thread that
// plays the GUI thread: the batch thread only asks for a save and waits.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "test_support/test_environment.h"

namespace tarsel::test {

class BatchTestEngine : public PhotoEngine {
 public:
  // As with a window open: thumbnails become textures.
  BatchTestEngine() {
    standalone = true;
    textureUploadsEnabled = true;
  }
  ~BatchTestEngine() override { batchQueue.Clear(); }

  bool UpdateImage(bool applyToDisplay, HostProgressCallback, bool force) override {
    {
      std::lock_guard lock(mutex_);
      updates.push_back({currentPath.Get(), StatusText(), applyToDisplay, force});
    }
    if (onUpdate) onUpdate(*this);
    return updateResult ? updateResult(*this) : true;
  }

  // Raises the request as the save confirmation would; the GUI loop below
  // writes the file.
  bool SaveOutputFile(std::filesystem::path path, bool, bool, bool, HostProgressCallback) override {
    std::lock_guard lock(mutex_);
    requestedSaves.push_back(path);
    pendingSavePath_ = path;
    pendingSavePhoto_ = currentPath.Get();
    saveSession.request.step = 0;
    saveSession.request.confirmed = true;
    return true;
  }

  // One frame of the GUI thread: finishes a confirmed save. A save that
  // `saveSucceeds` refuses ends without success and without a message.
  void RunFrame() {
    if (!saveSession.request.confirmed || holdSaves) return;
    std::filesystem::path path, photo;
    {
      std::lock_guard lock(mutex_);
      path = pendingSavePath_;
      photo = pendingSavePhoto_;
    }
    const bool succeeded = saveSucceeds(path);
    if (succeeded) WriteFile(path, "result of " + photo.string());
    lastSaveSucceeded = succeeded;
    saveSession.request.step = -1;
    saveSession.request.confirmed = false;
  }

  // Starts the batch thread and plays the GUI thread until the run has ended.
  void RunBatchToTheEnd() {
    ASSERT_TRUE(StartBatchThread());
    while (batchQueue.state == BatchState::kRunning) {
      RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    batchQueue.batchThread.join();
  }

  std::vector<Toast> Toasts() const { return toasts.Snapshot(); }

  struct Update {
    std::filesystem::path photo;
    std::string status;
    bool applyToDisplay;
    bool force;
  };
  std::vector<Update> updates;
  std::vector<std::filesystem::path> requestedSaves;
  std::function<void(BatchTestEngine&)> onUpdate;
  // The update step's outcome (it may queue an error); success without it.
  std::function<bool(BatchTestEngine&)> updateResult;
  std::function<bool(const std::filesystem::path&)> saveSucceeds = [](const std::filesystem::path&) { return true; };
  std::atomic<bool> holdSaves{false};

 private:
  mutable std::mutex mutex_;
  std::filesystem::path pendingSavePath_;
  std::filesystem::path pendingSavePhoto_;
};

}  // namespace tarsel::test
