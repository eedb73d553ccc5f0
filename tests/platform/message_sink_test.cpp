/*
 * Tests the sink layer under ShowPlatformMessageBox: which result code each answer gives in each
 * button kind, and which buttons and icon each kind gets. It also tests replacing the sink with
 * SetMessageBoxSink, and the fallback that writes one line to standard error when no sink is set
 * and no window can be opened. The sink is shared by the whole process, so every test that
 * replaces it holds a SinkGuard.
 */
#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_support/scoped_environment.h"

namespace tarsel::platform {
namespace {

// Restores the default sink however the test ends.
struct SinkGuard {
  ~SinkGuard() { SetMessageBoxSink({}); }
};

TEST(MessageSink, ResultCodesOfEachAnswer) {
  struct Case {
    MessageBoxAnswer answer;
    int buttonKind;
    int result;
  };
  // Kind 3 answered with OK gives 4, and kOther gives 5 in both kinds tried. An unknown kind such
  // as 9 behaves like an OK box and gives 0.
  const Case cases[] = {
      {MessageBoxAnswer::kOk, 0, 0},     {MessageBoxAnswer::kOk, 1, 0},     {MessageBoxAnswer::kOk, 3, 4},
      {MessageBoxAnswer::kOk, 9, 0},     {MessageBoxAnswer::kCancel, 1, 1}, {MessageBoxAnswer::kYes, 2, 2},
      {MessageBoxAnswer::kNo, 2, 3},     {MessageBoxAnswer::kOther, 0, 5},  {MessageBoxAnswer::kOther, 3, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageBoxResultFor(c.answer, c.buttonKind), c.result)
        << static_cast<int>(c.answer) << " in kind " << c.buttonKind;
}

TEST(MessageSink, ButtonsAndIconsOfEachKind) {
  auto answers = [](int kind) {
    std::vector<MessageBoxAnswer> result;
    for (const auto& button : MessageBoxButtons(kind)) result.push_back(button.answer);
    return result;
  };
  using A = MessageBoxAnswer;
  EXPECT_EQ(answers(1), (std::vector{A::kOk, A::kCancel}));
  EXPECT_EQ(answers(2), (std::vector{A::kYes, A::kNo}));
  // Kinds 0 and 3, and unknown kinds such as 7 and -1, all give a single OK button.
  for (int kind : {0, 3, 7, -1}) EXPECT_EQ(answers(kind), std::vector{A::kOk}) << kind;

  // Enter presses the first button; Escape cancels, closes an OK box, and
  // does nothing in a Yes/No box.
  for (int kind : {0, 1, 2, 3}) {
    const auto buttons = MessageBoxButtons(kind);
    EXPECT_TRUE(buttons.front().onEnter) << kind;
    int escapes = 0;
    for (const auto& button : buttons) escapes += button.onEscape;
    EXPECT_EQ(escapes, kind == 2 ? 0 : 1) << kind;
  }
  // In an OK/Cancel box, the button that takes Escape is Cancel, the second one.
  EXPECT_TRUE(MessageBoxButtons(1)[1].onEscape);

  EXPECT_EQ(MessageBoxIconFor(1), MessageBoxIcon::kWarning);
  EXPECT_EQ(MessageBoxIconFor(2), MessageBoxIcon::kError);
  // Kinds 1 and 2 have their own icons; 0, 3 and 7 fall back to the information icon.
  for (int kind : {0, 3, 7}) EXPECT_EQ(MessageBoxIconFor(kind), MessageBoxIcon::kInformation) << kind;
}

TEST(MessageSink, ReplacedSinkReceivesTheRequestAndGivesTheResult) {
  SinkGuard guard;
  std::vector<MessageBoxRequest> seen;
  // SetMessageBoxSink returns the sink it replaced, so a caller can put that sink back later.
  const MessageBoxSink previous = SetMessageBoxSink([&](const MessageBoxRequest& request) {
    seen.push_back(request);
    return 3;
  });
  EXPECT_FALSE(previous);  // the default sink is the empty one
  EXPECT_EQ(ShowPlatformMessageBox({"text", "caption", 2, 1}), 3);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "text");
  EXPECT_EQ(seen[0].caption, "caption");
  EXPECT_EQ(seen[0].iconKind, 2);
  EXPECT_EQ(seen[0].buttonKind, 1);

  // mine receives the recording lambda from above, handed back when this one replaces it.
  const MessageBoxSink mine = SetMessageBoxSink([](const MessageBoxRequest&) { return 1; });
  ASSERT_TRUE(mine);
  EXPECT_EQ(ShowPlatformMessageBox({}), 1);
  // Setting the returned sink again restores the first behaviour, which answers 3.
  SetMessageBoxSink(mine);
  EXPECT_EQ(ShowPlatformMessageBox({}), 3);
  // Only calls that reached the first sink add to seen: one before the swap and one after the
  // restore.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(MessageSink, WithoutAWindowTheBoxIsOneLineOnStandardErrorAnsweredByTheFirstButton) {
  SinkGuard guard;
  struct Case {
    bool noDialogs;
    bool display;
  };
  // Never with a display and dialogs allowed: a test must not open a window.
  for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
    test::ScopedEnvironment environment;
    // Dialogs are off when TARSEL_NO_DIALOGS is set, or when neither display variable is set, so
    // no window is attempted in any case.
    environment.Set("TARSEL_NO_DIALOGS", c.noDialogs ? std::optional<std::string>("1") : std::nullopt);
    environment.Set("DISPLAY", c.display ? std::optional<std::string>(":0") : std::nullopt);
    environment.Set("WAYLAND_DISPLAY", std::nullopt);
    // The first button answers: OK for kinds 0, 1 and 3 (results 0, 0 and 4) and Yes for kind 2
    // (result 2).
    for (const auto& [buttonKind, expected] : {std::pair{0, 0}, {1, 0}, {2, 2}, {3, 4}}) {
      testing::internal::CaptureStderr();
      const int result = ShowPlatformMessageBox({"Corvane Kit:\nline two", "Warning", 1, buttonKind});
      // Caption, colon, then the text, with its newline turned into a space, all on one line.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Corvane Kit: line two\n");
      EXPECT_EQ(result, expected) << buttonKind;
    }
  }
}

TEST(MessageSink, ManyThreadsMayShowBoxesWhileTheSinkIsReplaced) {
  SinkGuard guard;
  std::atomic<int> shown{0};
  const MessageBoxSink counting = [&](const MessageBoxRequest&) {
    ++shown;
    return 0;
  };
  SetMessageBoxSink(counting);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) ShowPlatformMessageBox({"t", "c", 0, 0});
    });
  // The main thread keeps replacing the sink while four threads show 200 boxes each. Every call
  // must still reach a sink, so the count is exactly 800.
  for (int i = 0; i < 200; ++i) SetMessageBoxSink(counting);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shown, 800);
}

}  // namespace
}  // namespace tarsel::platform
