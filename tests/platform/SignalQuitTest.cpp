// The hand-off between a quit signal's handler and the event loop, at the edge where a
// SignalQuit goes away while a handler on another thread may still be writing its byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/SignalQuit.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QCoreApplication>);

// Long enough for a notifier that had a byte waiting to have fired.
constexpr auto kQuietSpell = std::chrono::milliseconds(300);
constexpr int kLoopLeftByTimer = 7;

std::set<int> openDescriptors() {
  std::set<int> found;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& name : fds.entryList(QDir::Files | QDir::System)) found.insert(name.toInt());
  return found;
}

off_t sizeOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Runs the application's event loop (a quit request ends only that one) until a quit request
// or the end of the spell; answers the loop's code.
int runLoopFor(std::chrono::milliseconds spell) {
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [] { QCoreApplication::exit(kLoopLeftByTimer); });
  timer.start(spell);
  return QCoreApplication::exec();
}

TEST(SignalQuitTest, ALateHandlerByteNeverLandsInAFileOpenedAfterTheQuitGoesAway) {
  const std::set<int> before = openDescriptors();
  std::vector<int> handlerDescriptors;
  {
    const SignalQuit quit;
    for (const int fd : openDescriptors()) {
      if (before.count(fd) == 0) handlerDescriptors.push_back(fd);
    }
  }
  ASSERT_FALSE(handlerDescriptors.empty()) << "the quit pipe was not opened";

  // The files the process opens next take the lowest free numbers.
  const QTemporaryDir dir;
  std::vector<int> files;
  for (std::size_t i = 0; i < handlerDescriptors.size(); ++i) {
    const std::string path = dir.filePath(QString::number(i)).toStdString();
    files.push_back(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_GE(files.back(), 0);
  }
  // What a handler that had loaded the write end just before the destructor ran still does.
  const char byte = 1;
  for (const int fd : handlerDescriptors) {
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  }
  for (const int fd : files) {
    EXPECT_EQ(sizeOf(fd), 0) << "a quit request was written into descriptor " << fd;
    ::close(fd);
  }

  // The late byte belonged to the instance that is gone: the next one waits for its own signal.
  const SignalQuit next;
  EXPECT_EQ(runLoopFor(kQuietSpell), kLoopLeftByTimer) << "quit on a request made to another";
  QTimer::singleShot(0, [] { ::raise(SIGTERM); });
  EXPECT_EQ(runLoopFor(std::chrono::milliseconds(lumiwand::testing::kEventWaitDeadlineMs)), 0)
      << "SIGTERM did not quit the loop";
}

}  // namespace
}  // namespace lumiwand::qt
