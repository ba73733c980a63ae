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

// [0] is read by the event loop, [1] written by the handler. Made by the first SignalQuit and
// never closed: a handler on another thread may have loaded the write end just before a
// SignalQuit went away, and its byte must land in this pipe, not in whatever descriptor would
// take the number next.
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

bool openQuitPipeOnce() {
  static const bool opened =
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) == 0;
  return opened;
}

void drainQuitPipe() {
  char buffer[16];
  while (::read(quitPipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void endOnQuitSignalsUntilRunning() {
  quitRequests.store(-1);
  handleQuitSignals(onQuitSignal);
}

SignalQuit::SignalQuit() {
  handleQuitSignals(onQuitSignal);
  if (!openQuitPipeOnce()) return;
  // A late byte meant for an earlier instance is no request to this one.
  drainQuitPipe();
  notifier_ = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [] {
    drainQuitPipe();
    QCoreApplication::quit();
  });
  quitRequests.store(quitPipe[1]);
}

SignalQuit::~SignalQuit() {
  quitRequests.store(-1);
  handleQuitSignals(SIG_DFL);
  // The pipe stays open (see quitPipe): only the event loop stops watching it.
  notifier_.reset();
}

}  // namespace lumiwand::qt
