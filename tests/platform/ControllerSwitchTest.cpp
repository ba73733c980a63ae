// The window handed from one controller to the next through the real factory, as "Try the demo"
// and Open Recording… do: whatever the last run left in the window, the new run looks exactly
// as a first start with the same recording does. On the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Lumiwand.h"
#include "motion/SensorServices.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/startup/ControllerHost.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/SilentPlayer.h"
#include "window/BladeGlow.h"
#include "window/MainWindow.h"
#include "window/StatusLine.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::waitUntil;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

// A recording long enough that its end does not come while a test looks (a minute at 10 Hz),
// and one whose first reading finds no sensor.
constexpr int kLongRecordingReadings = 600;
constexpr const char* kGood = "good.motion";
constexpr const char* kMissing = "missing.motion";

using lumiwand::testing::SilentPlayer;

// What the window shows of a run, as a user or a screen reader meets it.
struct RunView {
  bool bladeLit = false;
  std::string bladeSays;  // the blade's accessible description
  bool powerOn = false;
  bool powerEnabled = false;
  std::string reportTitle;
  std::string reportName;
  bool reportEnabled = false;
  std::string status;
  bool demoOffered = false;
  std::string debugText;
  bool operator==(const RunView&) const = default;
};

void PrintTo(const RunView& v, std::ostream* os) {
  *os << "{blade " << (v.bladeLit ? "lit" : "pale") << " \"" << v.bladeSays << "\", power "
      << (v.powerOn ? "on" : "off") << (v.powerEnabled ? "" : " locked") << ", report \""
      << v.reportTitle << "\" (\"" << v.reportName << "\") "
      << (v.reportEnabled ? "enabled" : "disabled") << ", status \"" << v.status << "\", demo "
      << (v.demoOffered ? "offered" : "hidden") << ", debug \"" << v.debugText << "\"}";
}

// The program's own wiring (runApplication) around the real factory: one desktop, one window,
// the host that builds controllers with makeLumiwand.
class App {
 public:
  explicit App(const std::string& replayFile) {
    DesktopOptions options;
    options.makePlayer = [](const std::string&, auto) { return std::make_unique<SilentPlayer>(); };
    desktop_ = std::make_unique<QtDesktop>(options);
    LaunchOptions launch;
    launch.replayFile = replayFile;
    host_ = std::make_unique<ControllerHost>(makeLumiwand, *desktop_, launch);
    EXPECT_EQ(host_->start(), "");
    window_ = std::make_unique<MainWindow>(desktop_->preferences());
    desktop_->attachView(window_.get());
    host_->attachWindow(*window_);
    window_->connectActions(*host_);
    window_->window().show();
  }
  ~App() {
    host_->stop();
    desktop_->attachView(nullptr);
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The recording is read off the window's thread; its answer comes back on the event loop.
  std::string replay(const std::string& file) {
    auto answer = std::make_shared<std::optional<std::string>>();
    host_->replay(file, [answer](const std::string& problem) { *answer = problem; });
    EXPECT_TRUE(waitUntil([answer] { return answer->has_value(); })) << "never loaded " << file;
    return answer->value_or("(never loaded)");
  }
  MainWindow& window() { return *window_; }

  // The window once the run's first reading has given its verdict (the status text is written).
  RunView afterVerdict() {
    auto* debugBox = window_->debugPanel().findChild<QPlainTextEdit*>("debugBox");
    EXPECT_TRUE(waitUntil([debugBox] { return !debugBox->toPlainText().isEmpty(); }))
        << "no verdict within the deadline";
    QCoreApplication::processEvents();
    QMainWindow& main = window_->window();
    const auto* blade = main.findChild<BladeGlow*>();
    const auto* power = main.findChild<QAbstractButton*>("powerSwitch");
    const auto* report = main.findChild<QPushButton*>("reportButton");
    auto* status = main.findChild<StatusLine*>("statusLine");
    RunView view;
    view.bladeLit = blade->isLit();
    view.bladeSays = blade->accessibleDescription().toStdString();
    view.powerOn = power->isChecked();
    view.powerEnabled = power->isEnabled();
    view.reportTitle = report->text().toStdString();
    view.reportName = report->accessibleName().toStdString();
    view.reportEnabled = report->isEnabled();
    view.status = status->text().toStdString();
    view.demoOffered = !status->demoButton().isHidden();
    view.debugText = debugBox->toPlainText().toStdString();
    return view;
  }

 private:
  std::unique_ptr<QtDesktop> desktop_;
  std::unique_ptr<ControllerHost> host_;
  std::unique_ptr<MainWindow> window_;
};

class ControllerSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
    Preferences().setFlashKeyboard(false);  // no light of this machine is touched
    std::ofstream good(path(kGood));
    for (int i = 0; i < kLongRecordingReadings; ++i) good << "0 0 0\n";
    std::ofstream(path(kMissing)) << "error -2\n";
  }
  void TearDown() override {
    installSensorRegistry(nullptr);
    installSampleObserver(nullptr);
    Lumiwand::resetProcessStateForTesting();
  }
  std::string path(const char* name) const { return config.filePath(name).toStdString(); }

  QTemporaryDir config;
};

struct Switch {
  const char* from;
  const char* to;
};

TEST_F(ControllerSwitchTest, AReplacedControllerLeavesTheWindowAsAFirstStartWould) {
  for (const Switch s : {Switch{kMissing, kGood}, Switch{kGood, kMissing}, Switch{kGood, kGood},
                         Switch{kMissing, kMissing}}) {
    SCOPED_TRACE(std::string(s.from) + " -> " + s.to);
    RunView fresh;
    {
      App first(path(s.to));
      fresh = first.afterVerdict();
    }
    App app(path(s.from));
    app.afterVerdict();
    ASSERT_EQ(app.replay(path(s.to)), "");
    EXPECT_EQ(app.afterVerdict(), fresh);
  }
}

TEST_F(ControllerSwitchTest, TheBladeIsLitOnceTheDemoReplacesAMissingSensor) {
  App app(path(kMissing));
  EXPECT_FALSE(app.afterVerdict().bladeLit);
  ASSERT_EQ(app.replay(path(kGood)), "");
  const RunView view = app.afterVerdict();
  EXPECT_TRUE(view.powerOn && view.powerEnabled);
  EXPECT_TRUE(view.bladeLit);
  EXPECT_EQ(view.bladeSays, "On");
}

TEST_F(ControllerSwitchTest, AFailedReadingAfterAGoodRunOffersTheReportUnderItsOwnTitle) {
  App app(path(kGood));
  const RunView good = app.afterVerdict();
  ASSERT_EQ(good.reportTitle, "Nothing to report");
  ASSERT_FALSE(good.reportEnabled);
  ASSERT_EQ(app.replay(path(kMissing)), "");
  const RunView failed = app.afterVerdict();
  EXPECT_TRUE(failed.reportEnabled);
  EXPECT_EQ(failed.reportTitle, "Send error report")
      << "an enabled \"Nothing to report\" would send a report";
  EXPECT_EQ(failed.reportName, failed.reportTitle);
}

// Assistive tools reach the window through its accessible interfaces, not through clicks.
TEST_F(ControllerSwitchTest, TheDebugPanelFollowsTheButtonWhateverTogglesIt) {
  App app(path(kGood));
  app.afterVerdict();
  auto* button = app.window().window().findChild<QAbstractButton*>("debugButton");
  QWidget& panel = app.window().debugPanel();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  QAccessibleActionInterface* actions = accessible->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(waitUntil([&panel] { return panel.isVisible(); }));
  EXPECT_TRUE(button->isChecked());
  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(waitUntil([&panel] { return !panel.isVisible(); }));
  EXPECT_FALSE(button->isChecked());

  // Checked from code, as any other tool may: the panel follows, and back.
  button->setChecked(true);
  EXPECT_TRUE(panel.isVisible());
  panel.hide();  // as Escape does
  EXPECT_FALSE(button->isChecked());
}

TEST_F(ControllerSwitchTest, TheStatusLineIsReadByTheTextItShows) {
  App app(path(kGood));
  app.afterVerdict();
  auto* status = app.window().window().findChild<StatusLine*>("statusLine");
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(status);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  ASSERT_FALSE(status->text().isEmpty());
  // The line about the blade, then the answer to the last action (empty here).
  std::vector<std::string> read;
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* child = bar->child(i);
    if (child->role() == QAccessible::StaticText) {
      read.push_back(child->text(QAccessible::Name).toStdString());
    }
  }
  EXPECT_EQ(read, (std::vector<std::string>{status->text().toStdString(),
                                            status->actionText().toStdString()}));
}

}  // namespace
}  // namespace lumiwand::qt
