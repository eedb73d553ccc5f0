/*
 * Serves HTTPS with OpenSSL on a loopback port the kernel picks, one connection at a time on a
 * background thread. Each request's head and body are recorded, then answered with the scripted
 * status and body once any delay has passed and answers are not held. In silent mode the request
 * is read and never answered until the client leaves. The test thread changes the script and reads
 * the records under mutex_, and each connection snapshots the script once its request has arrived.
 */
#include "test_support/local_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace tarsel::test {

namespace {

// Every wait polls in 20 ms steps, so a stop is noticed within about that time.
constexpr int kPollMs = 20;
// A client that neither talks nor leaves is dropped after this.
constexpr auto kConnectionLimit = std::chrono::seconds(20);

// Waits until `fd` is readable, the server stops or the limit passes.
bool WaitReadable(int fd, const std::atomic<bool>& stopping, std::chrono::steady_clock::time_point deadline) {
  // A poll that fails counts as not readable, and the wait goes on until stop or deadline.
  while (!stopping && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, kPollMs) > 0) return true;
  }
  return false;
}

// The value of header `name` in `head` (matched without regard to case), or "".
std::string HeaderValue(const std::string& head, std::string name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // The name must follow a line end, so the request line and names that merely end in it do not
  // match; lowercasing keeps the length, so positions found in the copy hold in head, and the
  // value keeps its case.
  const std::size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // 3 skips the line end and the colon: "\r\nContent-Length: 12\r\n" gives "12".
  std::size_t begin = at + name.size() + 3;
  while (begin < head.size() && head[begin] == ' ') ++begin;
  return head.substr(begin, head.find("\r\n", begin) - begin);
}

bool WriteAll(SSL* tls, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const int wrote = SSL_write(tls, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

LocalHttpsServer::LocalHttpsServer(const CertificatePair& identity) {
  // A client that gives up mid-answer must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_server_method());
  if (!context_ || SSL_CTX_use_certificate_chain_file(context_, identity.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, identity.key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("local HTTPS server: cannot load " + identity.certificate.string());

  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0, left in the zeroed address, lets the kernel choose a free port, which getsockname
  // reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("local HTTPS server: cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  // Started last, once the context, listener and port it uses are ready.
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpsServer::~LocalHttpsServer() {
  // Answers are released before stopping, so a connection waiting for them can finish and the join
  // returns.
  HoldAnswers(false);
  stopping_ = true;
  thread_.join();
  close(listener_);
  SSL_CTX_free(context_);
}

std::string LocalHttpsServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

void LocalHttpsServer::Answer(std::string body, bool announceLength, std::string status) {
  std::lock_guard lock(mutex_);
  body_ = std::move(body);
  announceLength_ = announceLength;
  status_ = std::move(status);
  // Setting an answer ends silent mode.
  silent_ = false;
}

void LocalHttpsServer::DelayAnswers(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  answerDelay_ = delay;
}

void LocalHttpsServer::HoldAnswers(bool hold) {
  {
    std::lock_guard lock(mutex_);
    answersHeld_ = hold;
  }
  answersReleased_.notify_all();
}

void LocalHttpsServer::StaySilent() {
  std::lock_guard lock(mutex_);
  silent_ = true;
}

int LocalHttpsServer::WaitForSilentHoldsToEnd(int count) {
  std::unique_lock lock(mutex_);
  // Waits without a time limit; returns how many ended holds the client ended.
  silentHoldEnded_.wait(lock, [&] { return silentHoldsEnded_ >= count; });
  return silentHoldsLeftByClient_;
}

int LocalHttpsServer::Requests() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(heads_.size());
}

std::vector<std::string> LocalHttpsServer::RequestHeads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

std::vector<std::string> LocalHttpsServer::RequestBodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

void LocalHttpsServer::ResetCounts() {
  std::lock_guard lock(mutex_);
  heads_.clear();
  bodies_.clear();
  connections_ = 0;
  silentHoldsEnded_ = 0;
  silentHoldsLeftByClient_ = 0;
}

void LocalHttpsServer::Serve() {
  while (!stopping_) {
    pollfd entry{listener_, POLLIN, 0};
    // Connections are taken one at a time; others wait in the listen backlog of 8.
    if (poll(&entry, 1, kPollMs) <= 0) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // Blocking reads and writes give up in the end, so a stuck client cannot
    // hold the server (and the test's end) forever.
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    HandleConnection(fd);
    close(fd);
  }
}

void LocalHttpsServer::HandleConnection(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectionLimit;
  // The handshake and the reads block only after poll said data is there.
  SSL* tls = SSL_new(context_);
  SSL_set_fd(tls, fd);
  if (!WaitReadable(fd, stopping_, deadline) || SSL_accept(tls) != 1) {
    ERR_clear_error();
    SSL_free(tls);
    return;
  }
  // Reads more of the request into `into`; false at its end or the limit.
  char chunk[4096];
  auto readMore = [&](std::string& into) {
    // Data already decrypted inside the SSL object does not make the socket readable, so it is
    // checked first.
    if (SSL_pending(tls) == 0 && !WaitReadable(fd, stopping_, deadline)) return false;
    const int got = SSL_read(tls, chunk, sizeof chunk);
    if (got <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(got));
    return true;
  };
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos && readMore(head)) {
  }
  const std::size_t headEnd = head.find("\r\n\r\n");
  std::string body;
  if (headEnd != std::string::npos) {
    body = head.substr(headEnd + 4);
    head.resize(headEnd + 4);
  }
  std::string answerBody, status;
  bool announce = true, silent = false;
  std::chrono::milliseconds delay{0};
  {
    // The script is copied under the lock so the test may change it while this answer is written.
    std::lock_guard lock(mutex_);
    if (headEnd != std::string::npos) heads_.push_back(head);
    answerBody = body_;
    status = status_;
    announce = announceLength_;
    silent = silent_;
    delay = answerDelay_;
  }
  if (silent) {
    // Held until the client closes or the limit, taking what it sends.
    std::string ignored;
    while (readMore(ignored)) ignored.clear();
    // Reads that ended before stop or deadline ended because the client closed or a read failed,
    // and both count as left by the client.
    const bool leftByClient = !stopping_ && std::chrono::steady_clock::now() < deadline;
    {
      std::lock_guard lock(mutex_);
      ++silentHoldsEnded_;
      silentHoldsLeftByClient_ += leftByClient;
    }
    silentHoldEnded_.notify_all();
  } else {
    const std::string length = HeaderValue(head, "Content-Length");
    const std::size_t expected = length.empty() ? 0 : std::stoul(length);
    // Sent only while the body is still short, as a client that asked for it waits before sending.
    if (body.size() < expected && HeaderValue(head, "Expect") == "100-continue")
      WriteAll(tls, "HTTP/1.1 100 Continue\r\n\r\n");
    while (body.size() < expected && readMore(body)) {
    }
    if (headEnd != std::string::npos) {
      std::unique_lock lock(mutex_);
      bodies_.push_back(body);
      // The wait releases the mutex, so the test can read records, change the script and release
      // answers while this one is held.
      answersReleased_.wait(lock, [this] { return !answersHeld_; });
    }
    std::this_thread::sleep_for(delay);
    std::string answer = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\n";
    // Without Content-Length the body ends where the connection closes.
    if (announce) answer += "Content-Length: " + std::to_string(answerBody.size()) + "\r\n";
    answer += "\r\n" + answerBody;
    WriteAll(tls, answer);
    SSL_shutdown(tls);
  }
  // Clears this connection's OpenSSL errors so they are not reported for the next one on this
  // thread.
  ERR_clear_error();
  SSL_free(tls);
}

}  // namespace tarsel::test
