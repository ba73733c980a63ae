#include "platform/qt/SignalQuit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace lumiwand::qt {
namespace {

// [0] is read by the event loop, [1] written by the handler.
int quitPipe[2] = {-1, -1};
// The write end while the event loop can take a request to quit, else -1.
std::atomic<int> quitRequests{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

void onQuitSignal(int number) {
  const int savedErrno = errno;
  const int requests = quitRequests.load();
  if (requests < 0) {
    // Nobody would read the request: end as the signal does by default. The signal is blocked
    // while this handler runs, so it is delivered again as soon as the handler returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)::sigaction(number, &fallback, nullptr);
    (void)::raise(number);
  } else {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(requests, &byte, 1);
  }
  errno = savedErrno;
}

void handleQuitSignals(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kQuitSignals) ::sigaction(number, &action, nullptr);
}

}  // namespace

void endOnQuitSignalsUntilRunning() {
  quitRequests.store(-1);
  handleQuitSignals(onQuitSignal);
}

SignalQuit::SignalQuit() {
  handleQuitSignals(onQuitSignal);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [] {
    char buffer[16];
    while (::read(quitPipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
  });
  quitRequests.store(quitPipe[1]);
}

SignalQuit::~SignalQuit() {
  quitRequests.store(-1);
  handleQuitSignals(SIG_DFL);
  if (!notifier_) return;
  notifier_.reset();
  ::close(quitPipe[0]);
  ::close(quitPipe[1]);
  quitPipe[0] = quitPipe[1] = -1;
}

}  // namespace lumiwand::qt
