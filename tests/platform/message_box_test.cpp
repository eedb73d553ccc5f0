/*
 * Tests the message box wrappers through a fixture that replaces the platform sink. The
 * replacement records each request and the thread that showed it, then returns answer.
 * ShowMessageBox passes text, caption, icon kind and button kind to the sink and returns its
 * result. MessageBoxUtf8 uses kind 0 for both icon and buttons. ShowMessageOnThread joins the
 * heading and the message, shows them from another thread, and returns only after the box was
 * handled.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/message_sink.h"

namespace tarsel {
namespace {

using platform::MessageBoxRequest;

// Captures every box instead of showing it, answering with `answer`.
class MessageBoxes : public ::testing::Test {
 protected:
  MessageBoxes() {
    // The sink runs on whichever thread shows the box, so the thread id is recorded to tell
    // same-thread calls from handed-off ones.
    platform::SetMessageBoxSink([this](const MessageBoxRequest& request) {
      shown.push_back(request);
      threads.push_back(std::this_thread::get_id());
      return answer;
    });
  }
  // Puts back the empty sink, so later tests do not call into a destroyed fixture.
  ~MessageBoxes() override { platform::SetMessageBoxSink({}); }

  int answer = 0;
  std::vector<MessageBoxRequest> shown;
  std::vector<std::thread::id> threads;
};

TEST_F(MessageBoxes, KindsAndResultPassThrough) {
  answer = 4;
  EXPECT_EQ(ShowMessageBox("Out of memory", "Fatal error", 2, 3), 4);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Out of memory");
  EXPECT_EQ(shown[0].caption, "Fatal error");
  EXPECT_EQ(shown[0].iconKind, 2);
  EXPECT_EQ(shown[0].buttonKind, 3);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(MessageBoxes, TextsEndAtTheirFirstZeroAndInvalidUtf8IsReplaced) {
  // The explicit length of 12 keeps the zero byte, and the text is cut there. The lone 0xFF byte
  // in the caption becomes U+FFFD, encoded as EF BF BD.
  ShowMessageBox(std::string("shown\0hidden", 12), "bad \xFF byte", 0, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "shown");
  EXPECT_EQ(shown[0].caption, "bad \xEF\xBF\xBD byte");
}

TEST_F(MessageBoxes, MessageBoxUtf8IsAnInformationBoxWithOk) {
  answer = 0;
  EXPECT_EQ(MessageBoxUtf8("Processing done", "Tarsel"), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].iconKind, 0);
  EXPECT_EQ(shown[0].buttonKind, 0);
}

TEST_F(MessageBoxes, ShowMessageOnThreadShowsHeadingAndMessageOnAnotherThreadAndWaits) {
  ShowMessageOnThread("Corvane Kit", "Warning! CUDA library file not found:\n/x/libcudart.so", "Warning");
  // The box has been shown by the time the call returns.
  ASSERT_EQ(shown.size(), 1u);
  // The heading and the message are joined by a colon and a newline.
  EXPECT_EQ(shown[0].text, "Corvane Kit:\nWarning! CUDA library file not found:\n/x/libcudart.so");
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].iconKind, 0);
  EXPECT_EQ(shown[0].buttonKind, 0);
  // The box ran on another thread, yet the size check above needed no wait of its own, so the call
  // blocks until the box is answered.
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace tarsel
