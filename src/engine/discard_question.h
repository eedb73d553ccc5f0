// "Discard the changes to …?": asked once before the photo in the editor is
// let go (another photo opened in its place, the photo closed, the window
// closed) while its mask holds work of the user's hand that no saved file
// keeps (MaskWork). "Save" saves the photo as the "Save" button does and lets
// it go once the file keeps the mask; "Discard" lets it go at once; "Cancel"
// keeps it, and what was asked for does not happen. Nothing is asked when
// nothing would be lost. GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace tarsel {

class PhotoEngine;

enum class DiscardAnswer { kSave, kDiscard, kCancel };

class DiscardQuestion {
 public:
  explicit DiscardQuestion(PhotoEngine& engine) : engine_(engine) {}
  DiscardQuestion(const DiscardQuestion&) = delete;
  DiscardQuestion& operator=(const DiscardQuestion&) = delete;

  // True when `leave` (what would let the photo go) must wait for the
  // user's answer, which is asked for now: `leave` then runs after
  // "Discard", or after "Save" once the file keeps the mask; `stay` runs
  // after "Cancel", or when the save did not keep the mask. False, with
  // nothing kept, when nothing would be lost (or "Discard" was the answer
  // and `leave` is being carried out). A request made while the question is
  // open takes the place of the one it was asked for.
  bool AskFirst(std::function<void()> leave, std::function<void()> stay = {});
  // Runs `leave` now unless AskFirst asks first.
  void RunOrAsk(const std::function<void()>& leave) {
    if (!AskFirst(leave)) leave();
  }
  // The question is asked and its answer not given: the main window keeps
  // its dialog open.
  bool AwaitsAnswer() const { return state_ == State::kAsked; }
  // Asked and not yet settled: the dialog is open (or opening), or its
  // answer or the save it asked for is still to be carried out.
  bool Pending() const { return state_ != State::kNone; }
  // The file name of the photo the question is about.
  std::string PhotoName() const;

  // The dialog's answer, carried out after the frame (Follow).
  void Answer(DiscardAnswer answer);
  // Once per frame, in the deferred actions: carries out the answer, and
  // once the save that "Save" asked for has ended, lets the photo go when the
  // file keeps the mask, or keeps it when not (the save failed, was
  // cancelled, or a file it would replace was kept).
  void Follow();

 private:
  enum class State { kNone, kAsked, kAnswered, kSaving };
  // Clears the question before running `action`, which may ask again.
  void Settle(bool leave);

  PhotoEngine& engine_;
  State state_ = State::kNone;
  DiscardAnswer answer_ = DiscardAnswer::kCancel;
  bool discarding_ = false;  // `leave` runs after "Discard": nothing asks again
  std::function<void()> leave_, stay_;
};

}  // namespace tarsel
