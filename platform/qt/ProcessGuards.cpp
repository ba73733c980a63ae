#include "platform/qt/ProcessGuards.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace lumiwand::qt {
namespace {

constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The failed write itself reports the broken pipe (EPIPE) or the size limit (EFBIG); the
// signal adds nothing.
void onWriteSignal(int) {}

// A handler that does nothing rather than SIG_IGN: an ignored signal would stay ignored in the
// programs the app starts (the mail program, the browser), which rely on its default action.
void turnIntoWriteError(int number) {
  struct sigaction action = {};
  action.sa_handler = onWriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}

}  // namespace

bool openClosedStandardDescriptors() {
  for (const int fd : kStandardDescriptors) {
    if (!isClosed(fd)) continue;
    // open() answers the lowest free number, which is this one as the lower ones are open.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

void surviveBrokenPipes() { turnIntoWriteError(SIGPIPE); }

void surviveFileSizeLimit() { turnIntoWriteError(SIGXFSZ); }

}  // namespace lumiwand::qt
