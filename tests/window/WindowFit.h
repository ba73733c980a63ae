#pragma once

// The window's fit to its screen, for the placement and small-screen suites: the offscreen
// platform with a screen of the usual size and a small one, a config folder per test, and what
// a window shown at its minimum must show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/MotionPlot.h"

namespace lumiwand::qt::windowfit {

// The small screen's size to the user, at any scale factor.
inline constexpr QSize kSmallScreen(640, 400);
inline constexpr QSize kUsualScreen(800, 600);
// What a window manager's title bar takes of a screen, about.
inline constexpr int kTitleBar = 32;

// The offscreen platform's screens, in device pixels: the usual one first (the primary), the
// small one right of it. Set before the application starts, over the test environment's choice.
class TwoScreens : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const int factor = scale != nullptr && std::string(scale) == "2" ? 2 : 1;
    const QSize usual = kUsualScreen * factor;
    const QSize small = kSmallScreen * factor;
    const QString path = dir_.filePath("screens.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"screens": [
      {"name": "usual", "x": 0, "y": 0, "width": %1, "height": %2},
      {"name": "small", "x": %1, "y": 0, "width": %3, "height": %4}]})")
                   .arg(usual.width())
                   .arg(usual.height())
                   .arg(small.width())
                   .arg(small.height())
                   .toUtf8());
    file.close();
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toStdString().c_str(), 1);
  }

 private:
  QTemporaryDir dir_;
};

// A config folder of its own, so no remembered window place leaks in.
class OwnConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    ::setenv("XDG_CONFIG_HOME", config_.path().toStdString().c_str(), 1);
  }
  QTemporaryDir config_;
};

// Every readout whole, beside its label, none over another, in its box; the plot's legend whole.
inline void expectContentWithoutOverlap(const QMainWindow& main) {
  std::vector<QWidget*> readouts;
  for (const char* name : {"f1Label", "f1", "f2Label", "f2", "f3Label", "f3", "f3bLabel", "f3b"}) {
    auto* widget = main.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    readouts.push_back(widget);
  }
  const auto* box = main.findChild<QWidget*>("motionBox");
  ASSERT_NE(box, nullptr);
  for (std::size_t i = 0; i < readouts.size(); ++i) {
    const QWidget& one = *readouts[i];
    EXPECT_GE(one.width(), one.minimumSizeHint().expandedTo(one.minimumSize()).width())
        << one.objectName().toStdString() << " is squeezed";
    EXPECT_TRUE(box->contentsRect().contains(one.geometry()))
        << one.objectName().toStdString() << " hangs out of its box";
    for (std::size_t j = i + 1; j < readouts.size(); ++j) {
      EXPECT_FALSE(one.geometry().intersects(readouts[j]->geometry()))
          << one.objectName().toStdString() << " overlaps "
          << readouts[j]->objectName().toStdString();
    }
  }
  const auto* plot = main.findChild<MotionPlot*>("motionPlot");
  ASSERT_NE(plot, nullptr);
  EXPECT_GE(plot->width(), plot->minimumSizeHint().width()) << "the legend is cut";
  EXPECT_GE(plot->height(), plot->minimumSizeHint().height()) << "the scale is squeezed";
}

inline bool readoutsInOneRow(const QMainWindow& main) {
  return main.findChild<QWidget*>("f1")->y() == main.findChild<QWidget*>("f3b")->y();
}

// Shows the window at its minimum size on `screen`.
inline void showAtMinimum(QMainWindow& main, QScreen* screen) {
  if (screen != nullptr) {
    main.setScreen(screen);
    main.move(screen->availableGeometry().topLeft());
  }
  main.show();
  // The layouts settle on the screen first, as they would before a user gets to resize.
  QCoreApplication::processEvents();
  main.resize(1, 1);
  QCoreApplication::processEvents();
}

// The small screen, or nullptr where the platform has none.
inline QScreen* smallScreen() {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == "small") return screen;
  }
  return nullptr;
}

}  // namespace lumiwand::qt::windowfit
