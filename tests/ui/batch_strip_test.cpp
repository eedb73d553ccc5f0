// The batch strip and its controls in the headless window: card sizes, which
// clicks open a photo, the delete button, scrolling a long list, and the
// controls offered in each batch state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// Records the photos the strip opens instead of loading them; a photo
// "opened" counts as loaded.
class StripEngine : public PhotoEngine {
 public:
  StripEngine() { standalone = true; }
  // Both the path and a 1 × 1, three-channel buffer are set, so a second click on the same card
  // finds the photo already open, while freeing the buffer alone (as the Cancel test does) lets
  // the card open it again.
  void OpenImage(const fs::path& path) override {
    opened.push_back(path);
    currentPath.Set(path);
    imageHandler.image.Allocate(1, 1, 3);
  }
  std::vector<fs::path> opened;
};

class BatchStrip : public ::testing::Test {
 protected:
  // Lists `count` photos whose thumbnails are `width` × `height` (0 × 0: still
  // loading), as the batch-preview thread leaves them.
  void List(int count, int width = 198, int height = 132) {
    // The count is multiplied as size_t, so large thumbnails cannot overflow int; with a width of
    // 0 the vector is empty and is never uploaded.
    const std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4, 0.5f);
    for (int i = 0; i < count; ++i) {
      // Names come from the queue's current size, so successive calls carry on the numbering and
      // never repeat a path: List(1) then List(2) gives p0, then p1 and p2.
      const fs::path path = "/photos/p" + std::to_string(engine.batchQueue.Size()) + ".jpg";
      engine.AddBatchFile(path);
      // AddBatchFile appends, so the entry just added is the last one.
      BatchImage& entry = *engine.batchQueue.EntryAt(engine.batchQueue.Size() - 1);
      // A zero width leaves the entry with no thumbnail size and no texture, which the strip draws
      // as a loading label instead of a card.
      if (width > 0) {
        entry.thumbWidth = width;
        entry.thumbHeight = height;
        engine.UploadTexture8(pixels.data(), entry.thumbnail, width, height);
      }
    }
    // The state is set only after every entry is in, so the strip treats the whole list as listed.
    engine.batchQueue.state = BatchState::kListed;
  }
  // On a missing card the failure is recorded and an empty rectangle comes back, so the test goes
  // on and reports its other checks.
  ImRect Card(int index) {
    const auto rect = ui.ItemRect("##image_rounded" + std::to_string(index));
    EXPECT_TRUE(rect.has_value()) << index;
    return rect.value_or(ImRect());
  }

  StripEngine engine;
  test::ScreenHarness ui{engine};
};

TEST_F(BatchStrip, CardsAreAsWideAsTheirThumbnailsAtTheStripHeight) {
  List(1, 198, 132);  // 3:2
  List(1, 88, 132);   // 2:3
  List(1, 0, 0);      // still loading: a label, no card
  engine.RefreshView();
  ui.Frame();
  // At the strip height of 132 a 198 × 132 thumbnail keeps its size; the 88 × 132 one keeps its
  // width of 88.
  EXPECT_FLOAT_EQ(Card(0).GetWidth(), 198);
  EXPECT_FLOAT_EQ(Card(0).GetHeight(), 132);
  EXPECT_FLOAT_EQ(Card(1).GetWidth(), 88);
  EXPECT_LT(Card(0).Max.x, Card(1).Min.x);  // side by side in one row
  EXPECT_FLOAT_EQ(Card(0).Min.y, Card(1).Min.y);
  // The entry still loading gets no card, and the plus button follows the cards.
  EXPECT_FALSE(ui.FindItem("##image_rounded2"));
  EXPECT_TRUE(ui.FindItem("##plus"));
}

TEST_F(BatchStrip, TheBarAboveTheStripHasNoScrollbar) {
  List(3);
  engine.RefreshView();
  ui.Frames(3);
  const ImGuiWindow* middle = nullptr;
  // A child window's name holds its parent's path, so a substring match finds the bar whatever
  // window it sits under.
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (std::string(window->Name).find("/##middlebar") != std::string::npos) middle = window;
  }
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(middle->WasActive);
  EXPECT_FALSE(middle->ScrollbarY);
}

TEST_F(BatchStrip, AtAHigherScaleTheCardsGrowWithIt) {
  StripEngine scaled;
  test::ScreenHarness big(scaled, {.dpi = 144, .width = 1920, .height = 1080});  // room for the scale
  const std::vector<float> pixels(300 * 200 * 4, 0.5f);
  scaled.AddBatchFile("/photos/wide.jpg");
  BatchImage& entry = *scaled.batchQueue.EntryAt(0);
  entry.thumbWidth = 300;  // made at 132 × 1.5 = 198 rows
  entry.thumbHeight = 198;
  scaled.UploadTexture8(pixels.data(), entry.thumbnail, 300, 198);
  scaled.batchQueue.state = BatchState::kListed;
  scaled.RefreshView();
  big.Frame();
  const auto card = big.ItemRect("##image_rounded0");
  ASSERT_TRUE(card);
  // The card equals the thumbnail, so at this scale the strip's height is 198 rather than 132.
  EXPECT_FLOAT_EQ(card->GetWidth(), 300);
  EXPECT_FLOAT_EQ(card->GetHeight(), 198);
}

TEST_F(BatchStrip, AClickOpensThePhotoOnlyWhileTheBatchWaits) {
  struct Case {
    BatchState state;
    bool opens;
  };
  // Listed, interrupted and cancelled batches let a card open its photo; a complete or running one
  // does not.
  for (const Case c : {Case{BatchState::kListed, true}, Case{BatchState::kInterrupted, true}, Case{BatchState::kCancelled, true},
                       Case{BatchState::kComplete, false}, Case{BatchState::kRunning, false}}) {
    StripEngine local;
    test::ScreenHarness screen(local);
    const std::vector<float> pixels(198 * 132 * 4, 0.5f);
    for (const char* name : {"/photos/a.jpg", "/photos/b.jpg"}) {
      local.AddBatchFile(name);
      BatchImage& entry = *local.batchQueue.EntryAt(local.batchQueue.Size() - 1);
      entry.thumbWidth = 198;
      entry.thumbHeight = 132;
      local.UploadTexture8(pixels.data(), entry.thumbnail, 198, 132);
    }
    local.batchQueue.state = c.state;
    local.RefreshView();
    screen.Frame();
    screen.ClickAt(screen.ItemRect("##image_rounded1")->GetCenter());
    EXPECT_EQ(local.opened.size(), c.opens ? 1u : 0u) << "batch state " << c.state;
    // The card is marked selected only when its photo was opened.
    EXPECT_EQ(local.batchQueue.EntryAt(1)->selected.load(), c.opens) << c.state;
    local.batchQueue.state = BatchState::kIdle;  // no batch thread to wait for
  }
}

TEST_F(BatchStrip, OpeningAnotherCardMovesTheSelectionAndTheOpenPhotoIsNotReopened) {
  List(3);
  engine.RefreshView();
  ui.Frame();
  ui.ClickAt(Card(0).GetCenter());
  ui.ClickAt(Card(2).GetCenter());
  ui.ClickAt(Card(2).GetCenter());  // already open: nothing happens
  EXPECT_EQ(engine.opened, (std::vector<fs::path>{"/photos/p0.jpg", "/photos/p2.jpg"}));
  EXPECT_FALSE(engine.batchQueue.EntryAt(0)->selected);
  EXPECT_TRUE(engine.batchQueue.EntryAt(2)->selected);
}

TEST_F(BatchStrip, ThePhotoClosedByCancelOpensAgainFromItsCard) {
  List(2);
  engine.RefreshView();
  ui.Frame();
  ui.ClickAt(Card(1).GetCenter());
  engine.FreeImageBuffers(false);  // as "Cancel" leaves it: the path stays behind
  ui.ClickAt(Card(1).GetCenter());
  EXPECT_EQ(engine.opened, (std::vector<fs::path>{"/photos/p1.jpg", "/photos/p1.jpg"}));
}

TEST_F(BatchStrip, TheDeleteButtonAsksForTheRemovalAndDoesNotOpenTheCard) {
  List(2);
  engine.RefreshView();
  ui.Frame();
  // ItemRect returns the first match, which belongs to card 0.
  const auto firstDelete = ui.ItemRect("##delete");  // the first card's
  ASSERT_TRUE(firstDelete);
  ui.ClickAt(firstDelete->GetCenter());
  EXPECT_TRUE(engine.batchQueue.removalRequested);
  EXPECT_EQ(engine.batchQueue.pendingRemovalPath, "/photos/p0.jpg");
  // The delete click leaves a request and opens nothing.
  EXPECT_TRUE(engine.opened.empty());

  // Removed, then added again: its card opens it like any other.
  engine.ProcessPendingActions();
  // Any preview thread is joined before the queue is read and refilled, so none is still at work
  // on its entries.
  engine.batchQueue.JoinPreviewThread();
  // Only p1 is left once the pending removal is processed.
  ASSERT_EQ(engine.batchQueue.Size(), 1u);
  engine.AddBatchFile("/photos/p0.jpg");
  // The re-added path is appended after p1, so it is at index 1.
  BatchImage& again = *engine.batchQueue.EntryAt(1);
  const std::vector<float> pixels(198 * 132 * 4, 0.5f);
  again.thumbWidth = 198;
  again.thumbHeight = 132;
  engine.UploadTexture8(pixels.data(), again.thumbnail, 198, 132);
  engine.batchQueue.state = BatchState::kListed;
  ui.Frame();
  ui.ClickAt(Card(1).GetCenter());
  // Only this click opened a photo; the earlier delete click did not.
  EXPECT_EQ(engine.opened, (std::vector<fs::path>{"/photos/p0.jpg"}));
}

TEST_F(BatchStrip, FiveHundredCardsScrollSidewaysWithFadingEdges) {
  List(500);
  engine.RefreshView();
  ui.Frames(2);  // the row's width is known from its second frame on
  ImGuiWindow* strip = nullptr;
  for (ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;  // the strip itself, not a card inside it
    // "##MainWindow" is 12 characters, so its slash is at index 12 and a search from 13 finds no
    // slash in the strip's own name; each window inside the strip adds another slash and is
    // skipped.
    if (name.rfind("##MainWindow/##showbatchimages", 0) == 0 && name.find('/', 13) == std::string::npos) strip = window;
  }
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(test::ScreenHarness::WindowShown(strip->Name));
  // 500 cards, each wider than 190, give a scroll range beyond 95,000.
  EXPECT_GT(strip->ScrollMax.x, 500 * 190.0f);
  EXPECT_FLOAT_EQ(strip->Scroll.x, 0);
  bool fadeRight = false, fadeLeft = false;
  for (ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    fadeRight = fadeRight || (name.find("##showfademax") != std::string::npos && window->Active);
    fadeLeft = fadeLeft || (name.find("##showfademin") != std::string::npos && window->Active);
  }
  EXPECT_TRUE(fadeRight);
  // At scroll 0 only the right edge fades.
  EXPECT_FALSE(fadeLeft);

  // The wheel, down (towards the user), scrolls towards the later cards.
  ui.MoveMouse(Card(0).GetCenter());
  ui.Frame();
  ui.Wheel(-2);
  ui.Frames(2);
  EXPECT_GT(strip->Scroll.x, 0);
  bool fadeLeftNow = false;
  for (ImGuiWindow* window : GImGui->Windows)
    fadeLeftNow = fadeLeftNow || (std::string(window->Name).find("##showfademin") != std::string::npos && window->Active);
  EXPECT_TRUE(fadeLeftNow);
  EXPECT_EQ(ui.StackFailures(), 0);
}

// A list cleared (or emptied) and filled again starts at its first card,
// wherever the last list was scrolled to.
TEST_F(BatchStrip, ANewListStartsAtItsFirstCard) {
  // Returns -1 when no strip window exists, so the check for 0 below fails instead of passing.
  auto stripScroll = [] {
    for (ImGuiWindow* window : GImGui->Windows) {
      const std::string name = window->Name;
      if (name.rfind("##MainWindow/##showbatchimages", 0) == 0 && name.find('/', 13) == std::string::npos)
        return window->Scroll.x;
    }
    return -1.0f;
  };
  for (const bool cleared : {true, false}) {
    SCOPED_TRACE(cleared ? "cleared" : "emptied card by card");
    List(50);
    engine.RefreshView();
    ui.Frames(2);
    ui.MoveMouse(Card(0).GetCenter());
    ui.Frame();
    // A large wheel step scrolls well away from the start, so a later 0 can only come from the
    // reset.
    ui.Wheel(-20);
    ui.Frames(2);
    ASSERT_GT(stripScroll(), 0);
    // Both clearing and removing the cards one by one must reset the scroll.
    if (cleared) {
      engine.batchControl.Clear();
    } else {
      for (const auto& entry : engine.batchQueue.Snapshot()) engine.batchQueue.RemoveEntry(entry->path);
    }
    ui.Frame();
    List(50);
    ui.Frame();
    EXPECT_EQ(stripScroll(), 0);
    // Clearing empties the queue, so the next round's names start again at p0.
    engine.batchControl.Clear();
    ui.Frame();
  }
}

TEST_F(BatchStrip, AnEmptiedListEndsTheBatch) {
  List(1);
  // Removing the only entry empties the list.
  engine.batchQueue.RemoveEntry(fs::path("/photos/p0.jpg"));
  ui.Frame();
  EXPECT_EQ(engine.CurrentBatchState(), BatchState::kIdle);
  // With the batch over the plus button is no longer drawn.
  EXPECT_FALSE(ui.FindItem("##plus"));
}

TEST_F(BatchStrip, ControlsOfferWhatEachBatchStateAllows) {
  struct Case {
    bool photo;
    BatchState state;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {true, BatchState::kListed, {" Clear List ", "Cancel", " Start "}},
      {true, BatchState::kInterrupted, {" Clear List ", "Cancel", " Resume ##batching"}},
      {true, BatchState::kCancelled, {" Clear List ", "Cancel", " Resume ##batching"}},
      {true, BatchState::kComplete, {" Clear List "}},
      {false, BatchState::kListed, {" Clear List "}},
      {false, BatchState::kInterrupted, {" Clear List "}},
  };
  for (const Case& c : cases) {
    StripEngine local;
    local.maskTool = kMaskToolBrush;  // painting is not offered with a batch listed
    test::ScreenHarness screen(local);
    local.AddBatchFile("/photos/a.jpg");
    local.batchQueue.state = c.state;
    if (c.photo) {
      // An 8 × 6 image stands for an open photo; without one, only " Clear List " is offered.
      ASSERT_TRUE(local.imageHandler.image.Allocate(8, 6, 3));
    }
    screen.Frame();
    std::vector<std::string> drawn;
    // Labels are checked in this fixed order, so the expected lists follow it.
    for (const char* label : {" Clear List ", "Cancel", " Start ", " Resume ##batching"}) {
      if (screen.FindItem(label, "##MainWindow")) drawn.push_back(label);
    }
    EXPECT_EQ(drawn, c.buttons) << "photo " << c.photo << ", batch state " << c.state;
    // Whatever the state, the brush gives way to the pan tool.
    EXPECT_EQ(local.maskTool, kMaskToolPan);
    EXPECT_FALSE(screen.FindItem("Save"));  // the save buttons give way to the batch's
    local.batchQueue.state = BatchState::kIdle;
  }
}

TEST_F(BatchStrip, ClearListAndThePlusButtonLeaveRequests) {
  List(2);
  engine.RefreshView();
  ui.Frame();
  ASSERT_TRUE(ui.Click("##plus"));
  // The plus button leaves a pending open-dialog action instead of showing a dialog within the
  // frame.
  EXPECT_EQ(engine.pendingAction, PendingAction::kOpenDialog);
  ASSERT_TRUE(ui.Click(" Clear List "));
  // Clear List only raises a request; the list itself is cleared later.
  EXPECT_TRUE(engine.batchQueue.clearRequested);
}

}  // namespace
}  // namespace tarsel
