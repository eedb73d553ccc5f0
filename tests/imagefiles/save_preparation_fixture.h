// Photos loaded, put into the output as they are, and saved: the round trip
// of the save tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "imagefiles/image_handler.h"
#include "test_support/photo_round_trip.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {

class SavePreparation : public ::testing::Test {
 protected:
  void TearDown() override {
    handler.ReleaseAll();
    handler.UnloadOutputBitmap();
  }

  // The output buffer holds `values` for every pixel of a w × h picture.
  void FillOutput(int w, int h, std::initializer_list<float> values) {
    ASSERT_TRUE(handler.output.Allocate(w, h, static_cast<int>(values.size())));
    for (std::int64_t i = 0; i < handler.output->PixelCount(); ++i)
      std::copy(values.begin(), values.end(), handler.output->data + i * values.size());
  }

  // Loads the photo file `name`, saves it to `target` and reads the result.
  test::SavedPhoto SaveCopy(const std::string& name, const std::string& target, bool keepAlpha = false) {
    bool errorFlag = false;
    message.clear();
    EXPECT_TRUE(handler.LoadFile(folder / name, nullptr, true, errorFlag, message)) << message;
    loadMessage = message;
    std::string warning, reason;
    EXPECT_TRUE(test::SaveLoadedPhoto(handler, folder / target, keepAlpha, warning, reason)) << reason;
    EXPECT_EQ(warning, expectedWarning);
    return test::ReadSavedPhoto(folder / target);
  }

  // Writes `photo` as `name`, then SaveCopy.
  test::SavedPhoto RoundTrip(const std::string& name, const test::TestPhoto& photo, const std::string& target,
                             bool keepAlpha = false) {
    test::WriteTestPhoto(folder / name, photo);
    return SaveCopy(name, target, keepAlpha);
  }

  test::ScratchFolder folder{"saving"};
  ImageHandler handler;
  std::string message;
  std::string loadMessage;      // the last SaveCopy's load: its warnings
  std::string expectedWarning;  // of the next save
};

}  // namespace tarsel
