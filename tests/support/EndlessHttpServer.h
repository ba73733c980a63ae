#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace lumiwand::testing {

// A hostile HTTP server on 127.0.0.1 and an ephemeral port, on a thread of its own (so that it
// keeps sending while the client's thread is busy): to every connection it sends `head` and
// then `unit` again and again, as fast as the client takes it, until the client stops taking
// (closes, or stops reading for `stallLimit`) or `sendLimit` bytes went out. sent() then tells
// how far a client let it go.
class EndlessHttpServer {
 public:
  EndlessHttpServer(std::string head, std::string unit, std::uint64_t sendLimit);
  ~EndlessHttpServer();
  EndlessHttpServer(const EndlessHttpServer&) = delete;
  EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

  std::string url(const std::string& target) const;
  // Bytes sent so far, over every connection.
  std::uint64_t sent() const { return sent_.load(); }
  // Whether a client closed its connection while the server was still sending.
  bool closedByClient() const { return closedByClient_.load(); }

 private:
  void serve();
  void feed(int client);

  std::string head_;
  std::string unit_;
  std::uint64_t sendLimit_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> closedByClient_{false};
  std::thread thread_;
};

}  // namespace lumiwand::testing
