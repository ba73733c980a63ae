#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>
#include <memory>

namespace lumiwand::testing {

// Widget tests that need no real display run on Qt's offscreen platform unless the caller
// chose another one.
inline void preferOffscreenPlatform() { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }

// Creates the one Qt application object (QCoreApplication, QGuiApplication or QApplication) a
// suite needs, before its first test and for the whole run. Register it from a test file with
//   const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestApplication<QApp>);
template <typename App>
class QtTestApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    preferOffscreenPlatform();
    app_ = std::make_unique<App>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "lumiwand-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<App> app_;
};

// Generous: timers on a loaded machine fire late, never early.
inline constexpr qint64 kEventWaitDeadlineMs = 10'000;

// Runs the event loop until done() holds or the deadline passes; answers done().
inline bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kEventWaitDeadlineMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

}  // namespace lumiwand::testing
