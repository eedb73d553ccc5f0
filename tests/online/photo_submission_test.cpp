// The photo submission's parts below the engine: the 8-bit copy of the
// photo, the hexadecimal device id, and the form as a local HTTPS service
// receives it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "online/device_id.h"
#include "online/photo_submission.h"
#include "online/service_hosts.h"
#include "test_support/owned_image.h"
#include "test_support/submission_service.h"

namespace tarsel {
namespace {

using test::OwnedImage;

// Byte 0xA5 becomes "A5" and 0x0F becomes "0F", so every byte gives exactly two digits; a
// 15-character id therefore gives the 30 digits that the deviceid form field is checked for below.
TEST(HexEncode, WritesTwoUpperCaseDigitsPerByteHighNibbleFirst) {
  EXPECT_EQ(HexEncode("0000-0000-00000"), "303030302D303030302D3030303030");
  EXPECT_EQ(HexEncode(std::string("\x00\x0F\xA5\xFF", 4)), "000FA5FF");
  EXPECT_EQ(HexEncode(""), "");
}

// Float values and the bytes they become: × 255 rounded to nearest, clamped,
// NaN as 0.
struct Conversion {
  float value;
  std::uint8_t byte;
};
const std::vector<Conversion> kConversions = {
    {0.998f, 254}, {1.0f, 255}, {0.5f, 128}, {-0.1f, 0}, {1.5f, 255}, {0.0f, 0}, {0.002f, 1}, {0.001f, 0},
    {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255},
    {-std::numeric_limits<float>::infinity(), 0},
};

TEST(CopyPhotoForSubmission, RoundsClampsAndTakesRgbFromGreyRgbAndRgbaPhotos) {
  // With n = 11 values the width is 33, so each row holds every value three times.
  const int n = static_cast<int>(kConversions.size());
  // Enough rows for every thread to get a slice, rows long enough for whole
  // vector blocks and a rest, and every value in every position and channel.
  const int width = 3 * n, height = 23;
  for (const int channels : {1, 3, 4}) {
    OwnedImage photo(width, height, channels);
    // Shifting the index by x, y and channel puts every value in every position; alpha is set to a
    // fixed 0.77 that must not appear, since the copy keeps three channels per pixel.
    photo.FillBy([&](int x, int y, int c) { return c == 3 ? 0.77f : kConversions[(x + y + c) % n].value; });
    const SubmissionPhoto copy = CopyPhotoForSubmission(photo.buffer, 4);
    ASSERT_EQ(copy.width, width);
    ASSERT_EQ(copy.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
          // A one-channel photo's single value is expected in all three RGB bytes.
          const int source = channels == 1 ? 0 : c;  // grey is replicated
          const Conversion& expected = kConversions[(x + y + source) % n];
          ASSERT_EQ(copy.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c], expected.byte)
              << channels << " channels, value " << expected.value << " at " << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

// A default ImageBuffer has no pixels, so the copy must hold a null pointer and a byte count of
// zero rather than an empty allocation.
TEST(CopyPhotoForSubmission, AnEmptyPhotoGivesNoPixels) {
  const SubmissionPhoto copy = CopyPhotoForSubmission(ImageBuffer(), 4);
  EXPECT_EQ(copy.rgb, nullptr);
  EXPECT_EQ(copy.ByteCount(), 0u);
}

// A photo of 3 × 2 distinct pixels as the thread would own it.
SubmissionPhoto SmallPhoto() {
  OwnedImage photo(3, 2, 3);
  // The largest value is 2 × 40 + 100 + 2 × 7 = 194, so nothing clamps and each value divided by
  // 255 converts back to its own byte; pixel (1,0) channel 1, for example, is 47.
  photo.FillBy([](int x, int y, int c) { return static_cast<float>(x * 40 + y * 100 + c * 7) / 255.0f; });
  return CopyPhotoForSubmission(photo.buffer, 1);
}

// Copies the bytes out before the photo is moved into the call, so the decoded PNG can be compared
// with them afterwards.
std::vector<unsigned char> Bytes(const SubmissionPhoto& photo) {
  return {photo.rgb.get(), photo.rgb.get() + photo.ByteCount()};
}

// Each test gets a fresh local service and an abort flag that has not been set.
class PhotoForm : public testing::Test {
 protected:
  test::LocalSubmissionService service;
  TransferAbort abort;
};

TEST_F(PhotoForm, SendsThePngTheProductAndTheDeviceIdInOrderWithoutAnImageType) {
  service.server.Answer("ok");
  SubmissionPhoto photo = SmallPhoto();
  const std::vector<unsigned char> pixels = Bytes(photo);
  // Passing an empty image type is what keeps the form at four parts.
  EXPECT_EQ(PrepareAndPostPhoto("Lumevo Tarsel", service.Url(), "", std::move(photo), "", abort), "ok");

  ASSERT_EQ(service.server.Requests(), 1);
  EXPECT_TRUE(service.server.RequestHeads()[0].starts_with("POST /submitimage.php HTTP/1.1\r\n"));
  const auto form = service.Form(0);
  // The order is fixed: the PNG as "userfile", then email, product and deviceid; the product gets
  // " Win" appended to the name passed in.
  ASSERT_EQ(form.size(), 4u);
  EXPECT_EQ(form[0].name, "userfile");
  EXPECT_EQ(form[0].fileName, "data");
  EXPECT_EQ(form[0].contentType, "image/png");
  const test::DecodedPng png = test::DecodeRgbPng(form[0].data);
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.rgb, pixels);

  EXPECT_EQ(form[1].name, "email");
  EXPECT_EQ(form[1].data, "");
  EXPECT_EQ(form[2].name, "product");
  EXPECT_EQ(form[2].data, "Lumevo Tarsel Win");
  EXPECT_EQ(form[3].name, "deviceid");
  EXPECT_EQ(form[3].data, HexEncode(GetDeviceId("")));
  EXPECT_EQ(form[3].data.size(), 30u);
  // Only the file part carries a file name; every text part has none.
  for (const auto& part : form) EXPECT_EQ(part.fileName.empty(), part.name != "userfile") << part.name;
}

TEST_F(PhotoForm, APngOfSeveralMegabytesArrivesWhole) {
  // Noise does not compress: the body goes out in many pieces, after the
  // service's "100 Continue".
  service.server.Answer("ok");
  OwnedImage noise(1200, 900, 3);
  std::uint32_t state = 12345;
  // A fixed-seed linear congruential generator whose top 8 bits give 0..255, so the noise is the
  // same on every run and each value divided by 255 maps back to an exact byte; the raw pixels
  // alone are 1200 × 900 × 3 = 3,240,000 bytes.
  noise.FillBy([&](int, int, int) { return static_cast<float>((state = state * 1664525u + 1013904223u) >> 24) / 255.0f; });
  SubmissionPhoto photo = CopyPhotoForSubmission(noise.buffer, 4);
  const std::vector<unsigned char> pixels = Bytes(photo);
  EXPECT_EQ(PrepareAndPostPhoto("Lumevo Tarsel", service.Url(), "", std::move(photo), "", abort), "ok");
  const auto form = service.Form(0);
  ASSERT_FALSE(form.empty());
  EXPECT_GT(form[0].data.size(), 3'000'000u);
  EXPECT_EQ(test::DecodeRgbPng(form[0].data).rgb, pixels);
}

TEST_F(PhotoForm, AnImageTypeGivenByTheCallerComesLast) {
  service.server.Answer("ok");
  // PostPhotoForm takes already encoded bytes and sends them as they are; a non-empty image type
  // becomes a fifth part named "imagetype".
  EXPECT_EQ(PostPhotoForm({1, 2, 3}, service.Url(), "me@example.test", "P Win", "jpeg", abort), "ok");
  const auto form = service.Form(0);
  ASSERT_EQ(form.size(), 5u);
  EXPECT_EQ(form[0].data, std::string("\x01\x02\x03"));
  EXPECT_EQ(form[1].data, "me@example.test");
  EXPECT_EQ(form[4].name, "imagetype");
  EXPECT_EQ(form[4].data, "jpeg");
}

TEST_F(PhotoForm, TheAnswerComesBackAsItIsUpToItsCap) {
  struct Case {
    const char* name;
    std::string answer;
    bool announceLength;
    std::string result;
  };
  // Exactly kMaxSubmissionAnswerBytes is accepted; one byte more fails whether or not the service
  // announces the length beforehand.
  const std::string atCap(kMaxSubmissionAnswerBytes, 'x');
  const std::string overCap(kMaxSubmissionAnswerBytes + 1, 'x');
  const Case cases[] = {
      {"ok", "ok", true, "ok"},
      {"capitals", "OK", true, "OK"},
      {"line end", "ok\n", true, "ok\n"},
      {"error page", "<html>500</html>", true, "<html>500</html>"},
      {"empty", "", true, ""},
      {"at the cap", atCap, false, atCap},
      {"announced over the cap", overCap, true, "Failed"},
      {"streamed over the cap", overCap, false, "Failed"},
  };
  for (const Case& c : cases) {
    // Each case queues one answer on the same service, so the cases run one request each in order.
    service.server.Answer(c.answer, c.announceLength);
    EXPECT_EQ(PrepareAndPostPhoto("Lumevo Tarsel", service.Url(), "", SmallPhoto(), "", abort), c.result) << c.name;
  }
}

TEST_F(PhotoForm, FailuresBeforeTheAnswer) {
  // The sandbox points the maker's other hosts at a loopback port that
  // refuses connections.
  const std::string refusing = HttpsUrl(std::getenv("TARSEL_SITE_HOST"), "/submitimage.php");
  EXPECT_EQ(PrepareAndPostPhoto("P", refusing, "", SmallPhoto(), "", abort), "Failed");
  // A host under ".invalid" (the default build's) is never contacted.
  EXPECT_EQ(PrepareAndPostPhoto("P", "https://products.lumevo.invalid/submitimage.php", "", SmallPhoto(), "", abort),
            "Failed");
  // Nothing to encode.
  EXPECT_EQ(PrepareAndPostPhoto("P", service.Url(), "", SubmissionPhoto(), "", abort), "Encoding Failed");
  // Once the program closes, nothing more is sent.
  abort.Abort();
  service.server.Answer("ok");
  EXPECT_EQ(PrepareAndPostPhoto("P", service.Url(), "", SmallPhoto(), "", abort), "Failed");
  // Connections() of zero shows the call gave up before connecting, although the service had an
  // answer ready.
  EXPECT_EQ(service.server.Connections(), 0);
}

TEST(PhotoSubmissionMessages, TooBigPointsToTheSupportAddress) {
  EXPECT_EQ(ImageTooBigMessage(),
            "The image is too big. Please, send it to our support email: " + SupportEmailAddress() + ".");
  EXPECT_EQ(DataTooBigMessage(), "Data is too big. Please, send it to our support email: " + SupportEmailAddress() + ".");
}

}  // namespace
}  // namespace tarsel
