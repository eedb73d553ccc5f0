// "Send photo" in the "Not happy?" dialog with the real upload thread: the
// form reaches a local service, the outcome arrives as a toast and the dialog
// closes by itself, with no input, in frames drawn only when the frame loop at
// rest would draw them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "online/photo_submission.h"
#include "test_support/not_happy_dialog.h"
#include "test_support/scoped_environment.h"
#include "test_support/submission_service.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {

using test::kNotHappyDialog;

TEST(NotHappyUpload, SendPhotoPostsTheFormShowsTheOutcomeAndClosesTheDialog) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // none: the product host is a default build's, never contacted
    int kind;
    std::string text;
  };
  const Case cases[] = {
      {"accepted", "ok", kToastSuccess, "Thank you!"},
      {"refused by the service", "Server busy", kToastError, "Server busy"},
      {"a default build", std::nullopt, kToastError, "Failed"},
  };
  for (const Case& c : cases) {
    test::LocalSubmissionService service;
    test::ScopedEnvironment defaultHost;
    if (c.answer) {
      service.server.Answer(*c.answer);
    } else {
      defaultHost.Set("TARSEL_PRODUCT_HOST", "submit.tarsel.invalid");
    }
    test::ScratchFolder folder{"not-happy-upload"};
    const auto photo = folder / "portrait.png";
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 40, 30));
    test::WindowTestEngine engine;
    ASSERT_TRUE(engine.LoadImageFile(photo)) << c.name;
    engine.RefreshView();
    test::ScreenHarness ui(engine);
    test::DrawAsFrameLoop(ui);
    const SubmissionPhoto expected = CopyPhotoForSubmission(engine.imageHandler.image, 1);

    ASSERT_TRUE(test::OpenNotHappyDialog(ui)) << c.name;
    ASSERT_TRUE(ui.Click("Send photo", kNotHappyDialog)) << c.name;
    // Closed, and a frame drawn without it.
    ASSERT_TRUE(test::FramesAtRestUntil(
        ui, [] { return !test::NotHappyDialogOpen() && !test::ScreenHarness::WindowShown(kNotHappyDialog); }))
        << c.name << ": the dialog stayed on screen";
    EXPECT_FALSE(engine.submissionRunning) << c.name;  // the toast comes first, then the flag falls
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts[0].kind, c.kind) << c.name;
    EXPECT_EQ(toasts[0].text, c.text) << c.name;
    EXPECT_FALSE(test::NotHappySpinnerShown()) << c.name;

    if (!c.answer) {
      EXPECT_EQ(service.server.Connections(), 0) << c.name;
      continue;
    }
    ASSERT_EQ(service.server.Requests(), 1) << c.name;
    const std::vector<test::FormPart> form = service.Form(0);
    std::vector<std::string> names;
    for (const auto& part : form) names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"userfile", "email", "product", "deviceid"})) << c.name;
    const test::DecodedPng png = test::DecodeRgbPng(form.at(0).data);
    EXPECT_EQ(png.width, 40u) << c.name;
    EXPECT_EQ(png.height, 30u) << c.name;
    EXPECT_EQ(png.rgb, std::vector<unsigned char>(expected.rgb.get(), expected.rgb.get() + expected.ByteCount()))
        << c.name;
    EXPECT_EQ(ui.StackFailures(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tarsel
