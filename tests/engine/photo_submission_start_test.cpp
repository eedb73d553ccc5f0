// "Send photo" as the engine takes it, where no upload thread starts: the
// refusals, a thread that cannot start, and the toasts of the outcomes.
#include <gtest/gtest.h>

#include <system_error>

#include "engine/photo_creator.h"
#include "engine/photo_submission.h"
#include "online/photo_submission.h"
#include "test_support/owned_image.h"
#include "test_support/submission_service.h"

namespace tarsel {
namespace {

// The error title expected when the application name "Lumevo Tarsel" is passed to
// SubmissionResultToast.
constexpr char kErrorTitle[] = "Lumevo Tarsel Error: Can't upload file";

TEST(SubmissionResultToast, OnlyTheExactAnswerOkThanksTheUser) {
  struct Case {
    const char* result;
    SubmissionToast toast;
  };
  // The match is exact and case-sensitive: "OK" and a trailing newline both fail. Success toasts
  // last 5000 ms and errors 30000 ms, and an error shows the server's answer as it came, even when
  // it is empty.
  const Case cases[] = {
      {"ok", {5000, kToastSuccess, "Thank you!", "Your photo has been uploaded"}},
      {"OK", {30000, kToastError, "OK", kErrorTitle}},
      {"ok\n", {30000, kToastError, "ok\n", kErrorTitle}},
      {"", {30000, kToastError, "", kErrorTitle}},
      {"Failed", {30000, kToastError, "Failed", kErrorTitle}},
  };
  for (const Case& c : cases) {
    const SubmissionToast toast = SubmissionResultToast(c.result, "Lumevo Tarsel");
    EXPECT_EQ(toast.durationMs, c.toast.durationMs) << c.result;
    EXPECT_EQ(toast.kind, c.toast.kind) << c.result;
    EXPECT_EQ(toast.text, c.toast.text) << c.result;
    EXPECT_EQ(toast.title, c.toast.title) << c.result;
  }
}

class SubmissionStart : public testing::Test {
 protected:
  // Starts the submission with a thread starter that must not be reached.
  bool StartWithoutThread() {
    // The starter throws std::system_error, as std::thread does when no thread can be made, and
    // counts calls so each test can tell whether the start got that far.
    return StartPhotoSubmission(engine, [this](std::function<void()>) -> std::thread {
      ++threadStarts;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
  }

  // The one toast queued so far.
  Toast OnlyToast() const {
    const auto toasts = engine.toasts.Snapshot();
    EXPECT_EQ(toasts.size(), 1u);
    // Falls back to an empty Toast, so a failed count check does not call back() on an empty list.
    return toasts.empty() ? Toast{} : toasts.back();
  }

  test::LocalSubmissionService service;
  PhotoCreator engine{true};
  test::OwnedImage photo{4, 3, 3};
  int threadStarts = 0;
};

TEST_F(SubmissionStart, WithoutAPhotoNothingStarts) {
  // With no image loaded, the refusal comes before any thread attempt.
  EXPECT_FALSE(StartWithoutThread());
  EXPECT_EQ(threadStarts, 0);
  EXPECT_FALSE(engine.submissionRunning);
  EXPECT_EQ(OnlyToast().text, "Encoding Failed");
}

TEST_F(SubmissionStart, APhotoOverThePixelLimitIsRefusedWithoutCopyOrConnection) {
  engine.imageHandler.image = std::move(photo.buffer);
  // Only the size is looked at: the pixels behind it are never read.
  engine.imageHandler.image.width = static_cast<std::int32_t>(kMaxSubmissionPixels + 1);
  engine.imageHandler.image.height = 1;
  EXPECT_FALSE(StartWithoutThread());
  engine.imageHandler.image.width = 7000;
  // 7000 × 9000 is 63,000,000 pixels, which is expected to be refused as well, though the buffer
  // still holds only 4 × 3 × 3 values.
  engine.imageHandler.image.height = 9000;
  EXPECT_FALSE(StartWithoutThread());

  EXPECT_EQ(threadStarts, 0);
  EXPECT_FALSE(engine.submissionRunning);
  // Both refusals happen before the thread starter is called and before any connection to the
  // local service.
  EXPECT_EQ(service.server.Connections(), 0);
  // The same refusal twice: one toast that counts both.
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  // Identical toasts are merged, and their count records the repeats.
  EXPECT_EQ(toasts[0].count, 2);
  EXPECT_EQ(toasts[0].kind, kToastError);
  EXPECT_EQ(toasts[0].durationMs, 30000);
  EXPECT_EQ(toasts[0].title, kErrorTitle);
  EXPECT_EQ(toasts[0].text, ImageTooBigMessage());
}

TEST_F(SubmissionStart, AThreadThatCannotStartLowersTheFlagAndSaysWhy) {
  photo.Fill({0.5f, 0.5f, 0.5f});
  engine.imageHandler.image = std::move(photo.buffer);
  EXPECT_FALSE(StartWithoutThread());
  EXPECT_EQ(threadStarts, 1);
  // The running flag raised for the start must be lowered again after the throw, and no thread is
  // kept in auxiliaryThreads.
  EXPECT_FALSE(engine.submissionRunning);
  EXPECT_TRUE(engine.auxiliaryThreads.empty());
  const Toast toast = OnlyToast();
  EXPECT_EQ(toast.kind, kToastError);
  EXPECT_EQ(toast.title, kErrorTitle);
  EXPECT_EQ(toast.text, std::make_error_code(std::errc::resource_unavailable_try_again).message());
  EXPECT_EQ(service.server.Connections(), 0);
}

TEST_F(SubmissionStart, NothingStartsWhileASubmissionRuns) {
  photo.Fill({0.5f, 0.5f, 0.5f});
  engine.imageHandler.image = std::move(photo.buffer);
  // Marks a submission as running; the start is then refused without a toast.
  engine.submissionRunning = true;
  EXPECT_FALSE(StartWithoutThread());
  EXPECT_EQ(threadStarts, 0);
  EXPECT_TRUE(engine.submissionRunning);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
  // Resets the flag so the fixture ends with no submission marked running.
  engine.submissionRunning = false;
}

}  // namespace
}  // namespace tarsel
