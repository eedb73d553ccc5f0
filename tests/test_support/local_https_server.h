// An HTTPS server on 127.0.0.1 inside the test process, for the online
// services' tests: it answers every request with one body, or reads requests
// and never answers, and keeps what reached it (heads, and the bodies that
// announce their length, with "100 Continue" for a client that expects it).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support/test_certificates.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace tarsel::test {

class LocalHttpsServer {
 public:
  // Listens on a free port with `identity` as its certificate.
  explicit LocalHttpsServer(const CertificatePair& identity);
  ~LocalHttpsServer();
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  // "127.0.0.1:<port>", for TARSEL_API_HOST and the like.
  std::string Host() const;

  // Every later request gets `body` with `status` ("200 OK" unless given);
  // `announceLength` false leaves out Content-Length, so only the closed
  // connection ends the body.
  void Answer(std::string body, bool announceLength = true, std::string status = "200 OK");
  // Later answers wait `delay` after their request has been read, as a
  // service busy with the request would.
  void DelayAnswers(std::chrono::milliseconds delay);
  // While held, answers wait after their request has been read, until
  // released (or the server stops): a test can look at a client mid-request.
  void HoldAnswers(bool hold);
  // Later requests are read and never answered; the connection is held (and
  // whatever the client sends read) until the client gives up, or for 20 s.
  void StaySilent();
  // Waits until `count` connections held silent have ended, each by its
  // client or at the server's 20 s; how many of them their client ended.
  int WaitForSilentHoldsToEnd(int count);

  // TCP connections accepted, TLS handshakes included that failed.
  int Connections() const { return connections_; }
  // Complete request heads received over TLS.
  int Requests() const;
  // The request heads received, oldest first.
  std::vector<std::string> RequestHeads() const;
  // The bodies of the answered requests, oldest first ("" for none).
  std::vector<std::string> RequestBodies() const;
  void ResetCounts();

 private:
  void Serve();
  void HandleConnection(int fd);

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<std::string> bodies_;
  std::string body_;
  std::string status_ = "200 OK";
  bool announceLength_ = true;
  bool silent_ = false;
  std::chrono::milliseconds answerDelay_{0};
  bool answersHeld_ = false;
  std::condition_variable answersReleased_;
  int silentHoldsEnded_ = 0;
  int silentHoldsLeftByClient_ = 0;
  std::condition_variable silentHoldEnded_;
  std::thread thread_;
};

}  // namespace tarsel::test
