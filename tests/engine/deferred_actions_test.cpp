/*
 * Tests the engine's deferred pass and its error toast. ActionEngine logs save, open-dialog and
 * free calls instead of doing the work, and its save can leave a next action, so tests see order
 * and chaining. Each request must be served once and cleared, a stop must reset state before the
 * action, and queued errors must join into one toast.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

// Records the operations the deferred pass calls.
class ActionEngine : public PhotoEngine {
 public:
  ActionEngine() { standalone = true; }
  bool SaveOutputFile(std::filesystem::path path, bool saveAs, bool flag2, bool flag3,
                      HostProgressCallback) override {
    // The log spells the path, the three flags as digits and the pending action seen during save:
    // "save 001 action 0" for kSave shows saveAs 0, flag2 0, flag3 1, with the request already
    // cleared.
    calls.push_back("save " + path.string() + std::to_string(saveAs) + std::to_string(flag2) +
                    std::to_string(flag3) + " action " + std::to_string(static_cast<int>(pendingAction.load())));
    // Sets the request after the pass cleared it, as an action that leaves a follow-up would.
    pendingAction = nextAction;
    return true;
  }
  void ShowOpenImagesDialog() override { calls.push_back("open dialog"); }
  void FreeImageBuffers(bool keepTextures) override {
    calls.push_back("free");
    // Calls the base so the buffers are really freed after logging.
    PhotoEngine::FreeImageBuffers(keepTextures);
  }
  std::vector<std::string> calls;
  PendingAction nextAction = PendingAction::kNone;
};

TEST(ProcessPendingActions, EachRequestIsServedOnceAndClearedFirst) {
  const struct {
    PendingAction action;
    std::vector<std::string> calls;
  } cases[] = {
      {PendingAction::kNone, {}},
      {PendingAction::kSave, {"save 001 action 0"}},
      {PendingAction::kSaveAs, {"save 100 action 0"}},
      {PendingAction::kOpenDialog, {"open dialog"}},
      {static_cast<PendingAction>(7), {}},  // none that a button leaves
  };
  for (const auto& c : cases) {
    ActionEngine engine;
    engine.pendingAction = c.action;
    engine.ProcessPendingActions();
    const int action = static_cast<int>(c.action);
    EXPECT_EQ(engine.calls, c.calls) << action;
    EXPECT_EQ(engine.pendingAction, PendingAction::kNone) << action;
    // A second pass on the cleared request must log nothing new.
    engine.ProcessPendingActions();
    EXPECT_EQ(engine.calls, c.calls) << action << ": served twice";
  }

  ActionEngine chained;  // an action may leave the next one
  chained.pendingAction = PendingAction::kSave;
  chained.nextAction = PendingAction::kSaveAs;
  chained.ProcessPendingActions();
  // The follow-up left by save stays pending instead of being wiped by the pass.
  EXPECT_EQ(chained.pendingAction, PendingAction::kSaveAs);
}

TEST(ProcessPendingActions, AStopRequestStopsAndFreesThePhotoBeforeTheAction) {
  ActionEngine engine;
  // Session step, confirmation, toast and stop flag are all set so the stop's reset shows on each.
  engine.saveSession.request.step = 2;
  engine.saveSession.request.confirmed = true;
  engine.toasts.Add(1000, 0, "hello", "");
  engine.stopRequested = true;
  engine.pendingAction = PendingAction::kOpenDialog;
  engine.ProcessPendingActions();
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"free", "open dialog"}));
  EXPECT_FALSE(engine.stopRequested);
  EXPECT_EQ(engine.runState, kRunNormal);
  EXPECT_EQ(engine.saveSession.request.step, -1);
  EXPECT_FALSE(engine.saveSession.request.confirmed);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
}

TEST(ShowQueuedMessages, TheQueueBecomesOneLongErrorToastOnce) {
  PhotoEngine engine;
  ShowQueuedMessages(engine);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());

  engine.ReportError("Allocation Error", "first");
  engine.ReportError("Process Image Error", "second");
  ShowQueuedMessages(engine);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, 3);
  EXPECT_EQ(toasts[0].title, "Allocation Error");
  EXPECT_EQ(toasts[0].text, "first\nsecond");
  // 36,000,000 ms is ten hours, so the toast stays until dismissed in practice.
  EXPECT_EQ(toasts[0].durationMs, 36'000'000);
  EXPECT_FALSE(engine.errorQueue.ErrorPending());
  // The queue was drained, so this call adds no second toast.
  ShowQueuedMessages(engine);
  EXPECT_EQ(engine.toasts.Snapshot().size(), 1u);
}

}  // namespace
}  // namespace tarsel
