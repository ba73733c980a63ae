/*
 * Runs a loopback listener whose worker thread takes one client at a time and feeds it a response
 * without end. The constructor binds the socket before it starts the thread, and the destructor
 * stops the thread before it closes the socket. The two threads meet in the atomics: the stop flag
 * goes in, the byte count and the closed flag come out.
 */
#include "tests/support/EndlessHttpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace lumiwand::testing {
namespace {

// How often the server looks whether it is asked to stop.
constexpr int kPollMs = 50;
// A client that takes nothing for this long has stopped reading: the connection is left.
constexpr auto kStallLimit = std::chrono::seconds(30);
constexpr std::size_t kRequestBuffer = 4096;

}  // namespace

EndlessHttpServer::EndlessHttpServer(std::string head, std::string unit, std::uint64_t sendLimit)
    : head_(std::move(head)), unit_(std::move(unit)), sendLimit_(sendLimit) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 in the address lets the kernel choose; getsockname then writes the chosen port back for
  // url(). On failure no thread starts and port_ stays 0.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

EndlessHttpServer::~EndlessHttpServer() {
  stopping_ = true;
  // Joined before the listener is closed, since serve() still polls it.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string EndlessHttpServer::url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

void EndlessHttpServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    feed(client);
    ::close(client);
  }
}

void EndlessHttpServer::feed(int client) {
  // The request is read (a client may wait to send it all) and never looked at.
  char request[kRequestBuffer];
  pollfd readable{client, POLLIN, 0};
  if (::poll(&readable, 1, kPollMs * 20) > 0) (void)::recv(client, request, sizeof request, 0);

  std::string pending = head_;
  auto lastProgress = std::chrono::steady_clock::now();
  // The limit is tested before each send, so the total can pass it: with limit 100, 90 sent and a
  // 50-byte unit, it may reach 140.
  while (!stopping_ && sent_.load() < sendLimit_) {
    if (pending.empty()) pending = unit_;
    pollfd writable{client, POLLOUT, 0};
    if (::poll(&writable, 1, kPollMs) <= 0) {
      if (std::chrono::steady_clock::now() - lastProgress > kStallLimit) return;
      continue;
    }
    // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising a SIGPIPE that
    // would end the test process.
    const ssize_t written = ::send(client, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (written <= 0) {
      closedByClient_ = true;
      return;
    }
    sent_ += static_cast<std::uint64_t>(written);
    pending.erase(0, static_cast<std::size_t>(written));
    lastProgress = std::chrono::steady_clock::now();
  }
}

}  // namespace lumiwand::testing
