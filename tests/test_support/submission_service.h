// A local stand-in for the maker's photo-submission service: an HTTPS server
// on 127.0.0.1 that records the forms, with the product host and the test
// certificate authority pointed at it while the object lives.
#pragma once

#include <string>
#include <vector>

#include "test_support/local_https_server.h"
#include "test_support/multipart_form.h"
#include "test_support/scoped_environment.h"

namespace tarsel::test {

class LocalSubmissionService {
 public:
  LocalSubmissionService();

  // The URL the program posts photos to while this service runs.
  std::string Url() const;
  // The form of the request number `index` (oldest first).
  std::vector<FormPart> Form(std::size_t index) const;

  LocalHttpsServer server{GetTestCertificates().server};

 private:
  ScopedEnvironment environment_;
};

// The pixels of an 8-bit PNG as R, G, B bytes; empty when it does not decode.
struct DecodedPng {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
};
DecodedPng DecodeRgbPng(const std::string& png);

}  // namespace tarsel::test
