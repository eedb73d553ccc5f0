// The photo submission's upload thread against a local HTTPS service: the
// outcome as a toast with the flag lowered after it, a photo freed while the
// upload runs, and a silent service while the engine is destroyed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/photo_creator.h"
#include "online/photo_submission.h"
#include "test_support/owned_image.h"
#include "test_support/submission_service.h"

namespace tarsel {
namespace {

using namespace std::chrono_literals;

// Polls `condition` for at most 10 s.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A 5 × 4 RGBA photo of distinct pixels, loaded into the engine the way a
// photo file would be: the image handler owns it.
void LoadPhoto(PhotoEngine& engine, float shift) {
  OwnedImage& photo = engine.imageHandler.image;
  ASSERT_TRUE(photo.Allocate(5, 4, 4));
  for (std::int64_t i = 0; i < photo.ValueCount(); ++i) photo.data[i] = static_cast<float>(i % 29) / 28.0f + shift;
}

std::vector<unsigned char> SubmittedBytes(const PhotoEngine& engine) {
  const SubmissionPhoto copy = CopyPhotoForSubmission(engine.imageHandler.image, 1);
  return {copy.rgb.get(), copy.rgb.get() + copy.ByteCount()};
}

TEST(PhotoSubmissionThread, SendsTheCopyAndShowsTheOutcomeBeforeTheFlagFalls) {
  test::LocalSubmissionService service;
  PhotoCreator engine(true);
  struct Case {
    const char* answer;
    int kind;
    int durationMs;
    std::string text;
    std::string title;
  };
  const Case cases[] = {
      {"ok", kToastSuccess, 5000, "Thank you!", "Your photo has been uploaded"},
      {"<html>Internal error</html>", kToastError, 30000, "<html>Internal error</html>",
       "Lumevo Tarsel Error: Can't upload file"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    service.server.Answer(c.answer);
    // Held until the test has looked at the run and replaced the photo: a
    // local answer could otherwise end the run first.
    service.server.HoldAnswers(true);
    LoadPhoto(engine, 0.0f);
    const std::vector<unsigned char> expected = SubmittedBytes(engine);
    ASSERT_TRUE(engine.StartPhotoSubmission()) << c.answer;
    EXPECT_TRUE(engine.submissionRunning);
    // A drop replaces the photo at once: the upload must not read it.
    engine.imageHandler.image = OwnedImage();
    LoadPhoto(engine, 0.5f);
    EXPECT_TRUE(engine.submissionRunning);
    service.server.HoldAnswers(false);

    ASSERT_TRUE(WaitUntil([&] { return !engine.submissionRunning; })) << c.answer;
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), i + 1);
    EXPECT_EQ(toasts.back().kind, c.kind);
    EXPECT_EQ(toasts.back().durationMs, c.durationMs);
    EXPECT_EQ(toasts.back().text, c.text);
    EXPECT_EQ(toasts.back().title, c.title);
    const test::DecodedPng png = test::DecodeRgbPng(service.Form(i).at(0).data);
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 4u);
    EXPECT_EQ(png.rgb, expected) << c.answer;
  }
  EXPECT_EQ(engine.auxiliaryThreads.size(), std::size(cases));
}

TEST(PhotoSubmissionThread, ARefusedConnectionShowsFailed) {
  // The sandbox's hosts refuse connections.
  PhotoCreator engine(true);
  LoadPhoto(engine, 0.0f);
  ASSERT_TRUE(engine.StartPhotoSubmission());
  ASSERT_TRUE(WaitUntil([&] { return !engine.submissionRunning; }));
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, kToastError);
  EXPECT_EQ(toasts[0].text, "Failed");
}

TEST(PhotoSubmissionThread, DestroyingTheEngineEndsAnUploadThatTheServiceNeverAnswers) {
  test::LocalSubmissionService service;
  service.server.StaySilent();
  auto engine = std::make_unique<PhotoCreator>(true);
  LoadPhoto(*engine, 0.0f);
  ASSERT_TRUE(engine->StartPhotoSubmission());
  ASSERT_TRUE(WaitUntil([&] { return service.server.Requests() == 1; }));
  // A second press while it runs starts nothing.
  EXPECT_FALSE(engine->StartPhotoSubmission());
  EXPECT_EQ(engine->auxiliaryThreads.size(), 1u);

  engine.reset();
  // The upload's own limits would hold it for a minute and the service holds
  // the connection for 20 s: only the abort has the client leave first.
  EXPECT_EQ(service.server.WaitForSilentHoldsToEnd(1), 1);
}

}  // namespace
}  // namespace tarsel
