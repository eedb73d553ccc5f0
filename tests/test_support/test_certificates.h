// Certificates for local HTTPS servers, made once per test process with the
// openssl command in the process's private folder.
#pragma once

#include <filesystem>

namespace tarsel::test {

struct CertificatePair {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

struct TestCertificates {
  std::filesystem::path authority;  // the test authority, to trust through TARSEL_CA_FILE
  CertificatePair server;           // for 127.0.0.1 and localhost, by the test authority
  CertificatePair stranger;         // for 127.0.0.1, by an authority nobody trusts
  CertificatePair wrongName;        // for another host name, by the test authority
};

// Aborts the test process when openssl fails: every server test needs them.
const TestCertificates& GetTestCertificates();

}  // namespace tarsel::test
