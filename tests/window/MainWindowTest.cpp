// The real window under a real X server (Xvfb): started through runApplication exactly as the
// program starts, inspected from inside its event loop, then closed like a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "platform/qt/startup/QtApplication.h"
#include "tests/support/StubDelegate.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::StubDelegate;

constexpr int kPollMs = 50;
constexpr int kIconProbeSize = 32;
constexpr int kIconShotSize = 128;
// Generous: a loaded 2-core machine may take seconds to map and expose a window.
constexpr qint64 kExposeDeadlineMs = 20'000;
// Controls a user changes or reads from the keyboard; the readouts are shown, not edited.
constexpr const char* kControlNames[] = {"reportButton", "debugBox", "powerSwitch", "debugButton"};
constexpr const char* kReadoutNames[] = {"f1", "f2", "f3", "f3b"};

QMainWindow* mainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) return window;
  }
  return nullptr;
}

// Runs body once the main window is on screen, then closes it; answers the exit code.
int runWithWindow(StubDelegate*& delegate, const std::function<void(QMainWindow&)>& body) {
  char name[] = "lumiwand";
  char* argv[] = {name, nullptr};
  auto factory = [&delegate, &body](Desktop&, const LaunchOptions&) {
    auto stub = std::make_unique<StubDelegate>();
    delegate = stub.get();
    stub->onAwake = [&body] {
      auto* poll = new QTimer;
      auto* clock = new QElapsedTimer;
      clock->start();
      QObject::connect(poll, &QTimer::timeout, [poll, clock, &body] {
        QMainWindow* window = mainWindow();
        const bool exposed = window != nullptr && window->windowHandle() != nullptr &&
                             window->windowHandle()->isExposed();
        if (!exposed && clock->elapsed() < kExposeDeadlineMs) return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (!exposed) {
          ADD_FAILURE() << "the main window was not exposed within " << kExposeDeadlineMs << " ms";
          QApplication::quit();
          return;
        }
        body(*window);
        window->close();  // the last main window closing ends the program
      });
      poll->start(kPollMs);
    };
    return ControllerOrError{std::move(stub), {}};
  };
  return runApplication(1, argv, factory);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (Xvfb)";
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  StubDelegate* delegate = nullptr;
};

TEST_F(MainWindowTest, ShowsEveryOutletWiredAndWritesAScreenshot) {
  const int code = runWithWindow(delegate, [this](QMainWindow& window) {
    EXPECT_EQ(window.windowTitle(), "Lumiwand");
    // The icon is an SVG: it only renders when the SVG icon engine is installed.
    EXPECT_FALSE(window.windowIcon().pixmap(kIconProbeSize).isNull());
    const Outlets& o = delegate->outlets;
    for (const void* outlet :
         {static_cast<const void*>(o.f1), static_cast<const void*>(o.f1b),
          static_cast<const void*>(o.f2), static_cast<const void*>(o.f2b),
          static_cast<const void*>(o.f3), static_cast<const void*>(o.f3b),
          static_cast<const void*>(o.reportButton), static_cast<const void*>(o.debugBox),
          static_cast<const void*>(o.debugPane), static_cast<const void*>(o.powerSwitch)}) {
      EXPECT_NE(outlet, nullptr);
    }
    for (const char* name : kControlNames) {
      auto* widget = window.findChild<QWidget*>(name);
      ASSERT_NE(widget, nullptr) << name;
      EXPECT_NE(widget->focusPolicy(), Qt::NoFocus) << name << " must be reachable by keyboard";
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
      if (widget->window() == &window) {
        EXPECT_TRUE(widget->isVisible()) << name;
      }
    }
    // The report button waits for the first reading's verdict.
    EXPECT_FALSE(window.findChild<QWidget*>("reportButton")->isEnabled());
    for (const char* name : kReadoutNames) {
      auto* widget = window.findChild<QWidget*>(name);
      ASSERT_NE(widget, nullptr) << name;
      EXPECT_TRUE(widget->isVisible()) << name;
      EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << name << ": Tab skips what can't be changed";
      EXPECT_TRUE(widget->toolTip().contains("per g")) << name << " tells its unit";
    }
    // The two fields nothing writes after start-up keep their outlets but are not shown.
    for (const char* name : {"f1b", "f2b"}) {
      auto* widget = window.findChild<QWidget*>(name);
      ASSERT_NE(widget, nullptr) << name;
      EXPECT_FALSE(widget->isVisible()) << name;
    }
    // The live view speaks to screen readers.
    for (const char* name : {"motionPlot", "blade"}) {
      auto* widget = window.findChild<QWidget*>(name);
      ASSERT_NE(widget, nullptr) << name;
      EXPECT_TRUE(widget->isVisible()) << name;
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
      EXPECT_FALSE(widget->accessibleDescription().isEmpty()) << name;
    }
    // Each readout is announced by its label, which is its buddy.
    for (const auto& [field, label] : std::initializer_list<std::pair<const char*, const char*>>{
             {"f1", "Roll"}, {"f2", "Tilt"}, {"f3", "Swing"}, {"f3b", "Jolt"}}) {
      auto* edit = window.findChild<QLineEdit*>(field);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->accessibleName(), label);
      EXPECT_TRUE(edit->isReadOnly());
      auto* buddyLabel = window.findChild<QLabel*>(QString(field) + "Label");
      ASSERT_NE(buddyLabel, nullptr);
      EXPECT_EQ(buddyLabel->buddy(), edit);
    }
    // What the controller writes shows up, and the report button keeps its name in step.
    o.f1->setStringValue("-12");
    EXPECT_EQ(window.findChild<QLineEdit*>("f1")->text(), "-12");
    o.reportButton->setTitle("Nothing to report");
    o.reportButton->setEnabled(false);
    auto* report = window.findChild<QAbstractButton*>("reportButton");
    EXPECT_EQ(report->accessibleName(), "Nothing to report");
    EXPECT_FALSE(report->isEnabled());

    window.grab().save(LUMIWAND_TEST_OUTPUT_DIR "/window.png");
    window.windowIcon().pixmap(kIconShotSize).save(LUMIWAND_TEST_OUTPUT_DIR "/icon.png");

    // The debug panel: hidden at first, shown and hidden through its outlet.
    auto* panel = window.findChild<QWidget*>("debugPane");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Debug");
    EXPECT_FALSE(o.debugPane->isVisible());
    o.debugPane->orderFront();
    EXPECT_TRUE(o.debugPane->isVisible());
    EXPECT_TRUE(panel->isVisible());
    o.debugBox->setStringValue("SYSTEM OK\nVersion: 1.0.0\nMacBookPro5,4\nClass: 4");
    auto* box = panel->findChild<QPlainTextEdit*>("debugBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->toPlainText().count('\n'), 3);
    EXPECT_EQ(o.debugBox->stringValue(), "SYSTEM OK\nVersion: 1.0.0\nMacBookPro5,4\nClass: 4");
    panel->grab().save(LUMIWAND_TEST_OUTPUT_DIR "/debug-panel.png");
    o.debugPane->orderOut();
    EXPECT_FALSE(o.debugPane->isVisible());

    // A dialog of the main one (so screen readers announce it as one), which Escape and Ctrl+W
    // close; the Debug button shows it.
    EXPECT_EQ(panel->windowType(), Qt::Dialog);
    auto* debugButton = window.findChild<QAbstractButton*>("debugButton");
    ASSERT_NE(debugButton, nullptr);
    EXPECT_TRUE(debugButton->isCheckable());
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence("Ctrl+W")}) {
      o.debugPane->orderFront();
      EXPECT_TRUE(debugButton->isChecked()) << key.toString().toStdString();
      for (QShortcut* shortcut : panel->findChildren<QShortcut*>()) {
        if (shortcut->key() == key) emit shortcut->activated();
      }
      EXPECT_FALSE(panel->isVisible()) << key.toString().toStdString() << " closes the panel";
      EXPECT_FALSE(debugButton->isChecked()) << key.toString().toStdString();
    }
  });
  EXPECT_EQ(code, 0);
  ASSERT_NE(delegate, nullptr);
}

TEST_F(MainWindowTest, DeliversEachUserActionOnceAndNeverEchoesTheLogicsOwnChanges) {
  std::vector<std::string> afterClicks;
  const int code = runWithWindow(delegate, [this, &afterClicks](QMainWindow& window) {
    delegate->calls.clear();
    // The logic setting the power state is not a user action.
    delegate->outlets.powerSwitch->setOn(false);
    EXPECT_FALSE(delegate->outlets.powerSwitch->isOn());
    delegate->outlets.powerSwitch->setOn(true);
    EXPECT_TRUE(delegate->outlets.powerSwitch->isOn());
    EXPECT_TRUE(delegate->calls.empty());

    window.findChild<QAbstractButton*>("powerSwitch")->click();
    EXPECT_FALSE(delegate->outlets.powerSwitch->isOn());
    window.findChild<QAbstractButton*>("debugButton")->click();
    delegate->outlets.reportButton->setEnabled(true);  // as a failed first reading leaves it
    window.findChild<QAbstractButton*>("reportButton")->click();
    QAction* updates = nullptr;
    for (QAction* action : window.findChildren<QAction*>()) {
      if (action->text().remove('&') == QString::fromUtf8("Check for Updates\u2026")) {
        updates = action;
      }
    }
    ASSERT_NE(updates, nullptr) << "no \"Check for Updates…\" menu command";
    updates->trigger();
    afterClicks = delegate->calls;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(afterClicks, (std::vector<std::string>{"check", "debug", "report", "checkForUpdates"}));
}

TEST_F(MainWindowTest, HandsOverOutletsBeforeAwakeFromNib) {
  std::vector<std::string> atStart;
  const int code =
      runWithWindow(delegate, [this, &atStart](QMainWindow&) { atStart = delegate->calls; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(atStart, (std::vector<std::string>{"setOutlets", "awakeFromNib"}));
}

}  // namespace
}  // namespace lumiwand::qt
