// The model settings of the run (registry folder, model revision, online-model
// flag, scale factor, load state of the main model) and the processing flags
// that the worker, the update step and the processing trigger share. Embedded
// in the engine; the settings operations run on the GUI thread, the flags are
// read and written by the worker as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "inference/observable_flag.h"

namespace tarsel {

struct LumevoPredictor {
  LumevoPredictor() = default;
  ~LumevoPredictor();
  LumevoPredictor(const LumevoPredictor&) = delete;
  LumevoPredictor& operator=(const LumevoPredictor&) = delete;

  // Reads "modelrevision" (1..10), "onlinemodel" and "scaleFactor" (5..400)
  // under `folder`, storing the defaults of missing values, and binds the
  // change functions of the two observers. Called once, before any thread
  // that reads the settings exists.
  void Init(std::wstring folder);

  // The scale factor read by Init; 100 (the default) when Init has not run.
  float ScaleFactor() const;

  // Stores a new model revision ("modelrevision") and asks for a model reload
  // and a new prediction; the same revision again changes nothing.
  void SetModelRevision(std::int32_t revision);
  // Stores the online-model setting ("onlinemodel" "1" or "0") and asks for a
  // model reload and a re-run; the same setting again changes nothing.
  void SetOnlineModel(bool online);

  // Change function of onModelUpdated: asks for a model reload.
  void OnModelUpdated();

  std::atomic<bool> processAgain{false};  // the worker must run the update step (again)
  FlagObserver onModelChangedNoop;        // attached to the engine's model flag; does nothing
  FlagObserver onModelUpdated;            // never attached
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> reloadRequested{false};  // consumed by the processing trigger
  std::atomic<bool> imageDirty{false};       // the network output must be recomputed
  std::atomic<bool> resultValid{false};      // the network output matches the photo
  // The last update step failed; the processing trigger does not try again
  // (and report the same error again, frame after frame) until something
  // changes: an edit, the photo, the models or the tiling.
  std::atomic<bool> updateFailed{false};
  // The result is to be made afresh, also after a failed update.
  void Invalidate() {
    resultValid = false;
    updateFailed = false;
  }
  std::wstring registryFolder;
  std::atomic<std::int32_t> tileCount{-1};
  std::atomic<std::int32_t> lastPredictionTileCount{-1};
  std::atomic<std::int32_t> modelLoadState{-1};  // 0 once the main model is loaded
  std::int32_t modelRevision = -1;
  float scaleFactor = -1.0f;  // negative: not read yet
  bool onlineModel = false;

 private:
  void OnModelChangedNoop() {}
};

// Writes "model_update_time" = "0" under `registryFolder` (the online-services
// client's, which is the program's own settings folder), so that the next
// check for an updated model is not put off by the time of the last one.
void ResetModelUpdateTime(const std::wstring& registryFolder);

// The model revision that the held digit keys of the main keyboard select
// (`held[d]` for digit d): the highest held digit, -1 when none is held.
int ModelRevisionFromDigits(const bool (&held)[10]);

}  // namespace tarsel
