#include "engine/discard_question.h"

#include <utility>

#include "engine/photo_engine.h"

namespace tarsel {

bool DiscardQuestion::AskFirst(std::function<void()> leave, std::function<void()> stay) {
  if (discarding_ || !engine_.maskWork.Unsaved()) return false;
  // While the dialog is open its answer goes to the latest request; the one
  // before it is not carried out.
  if (state_ == State::kNone) state_ = State::kAsked;
  leave_ = std::move(leave);
  stay_ = std::move(stay);
  return true;
}

std::string DiscardQuestion::PhotoName() const { return engine_.currentPath.Get().filename().string(); }

void DiscardQuestion::Answer(DiscardAnswer answer) {
  if (state_ != State::kAsked) return;
  answer_ = answer;
  state_ = State::kAnswered;
}

void DiscardQuestion::Follow() {
  if (state_ == State::kAnswered) {
    switch (answer_) {
      case DiscardAnswer::kDiscard: Settle(true); return;
      case DiscardAnswer::kCancel: Settle(false); return;
      case DiscardAnswer::kSave:
        state_ = State::kSaving;
        // As the "Save" button: the file beside the photo, asking first
        // before it replaces one.
        engine_.SaveOutputFile({}, false, false, true, nullptr);
        break;
    }
  }
  if (state_ != State::kSaving) return;
  const SaveRequest& request = engine_.saveSession.request;
  // The question before a replaced file and the save's progress are modal:
  // while either is up, or asked for, the save has not ended.
  const bool saveGoesOn = request.confirmationWanted || request.step != kSaveNone || engine_.saveSession.UnderWay() ||
                          engine_.IsModalDialogOpen();
  if (!saveGoesOn) Settle(!engine_.maskWork.Unsaved());
}

void DiscardQuestion::Settle(bool leave) {
  state_ = State::kNone;
  const std::function<void()> action = std::exchange(leave ? leave_ : stay_, nullptr);
  leave_ = stay_ = nullptr;
  if (!action) return;
  if (!leave) {
    action();
    return;
  }
  // Carried out as answered: the work is let go this once, without asking
  // again.
  discarding_ = true;
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{discarding_};
  action();
}

}  // namespace tarsel
