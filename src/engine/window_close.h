// The close of the window, asked for by its close button or a termination
// signal. A save the user asked for is written first, its progress shown, and
// a mask holding work of the hand that no file keeps is not let go without
// "Discard the changes to …?" (DiscardQuestion). A signal asks nothing: nobody
// may be at the window to answer, and a second close button would not come.
// GUI thread only.
#pragma once

namespace tarsel {

class PhotoEngine;

class WindowClose {
 public:
  explicit WindowClose(PhotoEngine& engine) : engine_(engine) {}
  WindowClose(const WindowClose&) = delete;
  WindowClose& operator=(const WindowClose&) = delete;

  // The close button (or the desktop's request to close).
  void Request() { requested_ = true; }
  // A termination signal: the close asks no question.
  void RequestWithoutQuestion() {
    requested_ = true;
    questionless_ = true;
  }
  bool Requested() const { return requested_; }
  // Once per frame, before it is drawn: true when the window closes now;
  // until then the frames show the save's progress or the question.
  bool Due();

 private:
  PhotoEngine& engine_;
  bool requested_ = false;
  bool questionless_ = false;
  bool discardAnswered_ = false;  // "Discard", or "Save" kept the mask
};

}  // namespace tarsel
