/*
 * While it lives, environment variables point the product host at a local HTTPS server and trust
 * the test authority. Form parses a recorded request, and DecodeRgbPng unpacks a PNG to RGB bytes.
 */
#include "test_support/submission_service.h"

#include <lodepng.h>

#include "online/photo_submission.h"

namespace tarsel::test {

LocalSubmissionService::LocalSubmissionService() {
  environment_.Set("TARSEL_PRODUCT_HOST", server.Host());
  environment_.Set("TARSEL_CA_FILE", GetTestCertificates().authority.string());
}

std::string LocalSubmissionService::Url() const { return SubmissionUrl(); }

std::vector<FormPart> LocalSubmissionService::Form(std::size_t index) const {
  return ParseMultipartForm(server.RequestHeads().at(index), server.RequestBodies().at(index));
}

DecodedPng DecodeRgbPng(const std::string& png) {
  DecodedPng decoded;
  // Any decode error resets all three fields, so a failure reads as empty and 0 × 0.
  if (lodepng::decode(decoded.rgb, decoded.width, decoded.height, reinterpret_cast<const unsigned char*>(png.data()),
                      png.size(), LCT_RGB, 8) != 0)
    decoded = {};
  return decoded;
}

}  // namespace tarsel::test
