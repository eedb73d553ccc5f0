/*
 * Makes the test certificates once per process by running the openssl command into the sandbox's
 * certificates folder, and aborts the process if any step fails. Two self-signed authorities are
 * made first. Three certificates are then signed from them, all sharing one written configuration
 * file whose extension sections set each certificate's role.
 */
#include "test_support/test_certificates.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/test_environment.h"

namespace tarsel::test {
namespace fs = std::filesystem;

namespace {

constexpr char kConfig[] = R"([req]
distinguished_name = name
prompt = no
[name]
CN = Tarsel test
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
[wrong_name]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = DNS:elsewhere.test
)";

// Aborts on a nonzero exit and names the first two arguments, such as openssl req, so argv needs
// at least two entries.
void Run(const std::vector<std::string>& argv) {
  if (RunChild(argv).exitCode != 0) {
    std::fprintf(stderr, "test certificates: %s %s failed\n", argv[0].c_str(), argv[1].c_str());
    std::abort();
  }
}

// A fresh P-256 EC key, left unencrypted by -nodes and written to `key`.
std::vector<std::string> NewKeyArguments(const fs::path& key) {
  return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string()};
}

// A self-signed authority valid for two days, with its certificate at name.pem and its key at
// name.key. Returns the certificate's path.
fs::path MakeAuthority(const fs::path& folder, const std::string& name, const fs::path& config) {
  std::vector<std::string> argv{"openssl", "req", "-x509", "-config", config.string(), "-extensions", "authority",
                                "-days", "2", "-subj", "/CN=" + name, "-out", (folder / (name + ".pem")).string()};
  for (auto& argument : NewKeyArguments(folder / (name + ".key"))) argv.push_back(argument);
  Run(argv);
  return folder / (name + ".pem");
}

// Makes a key and a signing request for `name`, then has `authority` sign it. The authority's key
// is found beside its certificate by swapping .pem for .key, and `extensions` picks the config
// section. Every certificate gets serial 2.
CertificatePair MakeCertificate(const fs::path& folder, const std::string& name, const fs::path& authority,
                                const std::string& extensions, const fs::path& config) {
  const CertificatePair pair{folder / (name + ".pem"), folder / (name + ".key")};
  const fs::path request = folder / (name + ".csr");
  std::vector<std::string> argv{"openssl", "req", "-new", "-config", config.string(), "-subj", "/CN=" + name,
                                "-out", request.string()};
  for (auto& argument : NewKeyArguments(pair.key)) argv.push_back(argument);
  Run(argv);
  fs::path authorityKey = authority;
  authorityKey.replace_extension(".key");
  Run({"openssl", "x509", "-req", "-in", request.string(), "-CA", authority.string(), "-CAkey",
       authorityKey.string(), "-set_serial", "2", "-days", "2", "-extfile", config.string(), "-extensions",
       extensions, "-out", pair.certificate.string()});
  return pair;
}

// The authorities come first because their keys sign the rest. The second authority signs only the
// stranger certificate, so nothing that trusts the test authority accepts it.
TestCertificates MakeTestCertificates() {
  const fs::path folder = ProcessSandbox() / "certificates";
  fs::create_directories(folder);
  const fs::path config = folder / "openssl.cnf";
  WriteFile(config, kConfig);
  TestCertificates made;
  made.authority = MakeAuthority(folder, "authority", config);
  const fs::path strangerAuthority = MakeAuthority(folder, "stranger-authority", config);
  made.server = MakeCertificate(folder, "server", made.authority, "server", config);
  made.stranger = MakeCertificate(folder, "stranger", strangerAuthority, "server", config);
  made.wrongName = MakeCertificate(folder, "wrong-name", made.authority, "wrong_name", config);
  return made;
}

}  // namespace

// Made on the first call only; C++ runs this initialiser once even when several threads call at
// once.
const TestCertificates& GetTestCertificates() {
  static const TestCertificates certificates = MakeTestCertificates();
  return certificates;
}

}  // namespace tarsel::test
