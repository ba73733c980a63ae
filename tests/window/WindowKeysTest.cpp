// The window from the keyboard, on the offscreen platform: Tab in the order the eye reads the
// controls, the list of shortcuts, the help the F1 key opens, and the status line's two lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/Preferences.h"
#include "tests/support/QtTestApplication.h"
#include "window/HelpMenu.h"
#include "window/MainWindow.h"
#include "window/ShortcutList.h"
#include "window/StatusLine.h"

namespace lumiwand::qt {
namespace {

// Runs the real window and its parts with no user present and checks what the keyboard and the
// status line make of them. Registering the environment at namespace scope makes it known to
// GoogleTest, which takes ownership of it, before the first test runs. The fixture then gives each
// test a fresh config folder, preferences and window, in that order. Tests on the window walk its
// focus chain or gather its shortcuts, while the status line and help tests build their own
// objects. Dialogs that would block are answered by a timer queued beforehand.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with the window
    // pointer still null.
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
    // Built only after XDG_CONFIG_HOME is set, so whatever is looked up through it from here on
    // lands in this test's folder.
    preferences = std::make_unique<Preferences>();
    window = std::make_unique<MainWindow>(*preferences);
  }

  // Searches all descendants by object name. The name must exist in the window, since the result
  // is a reference.
  QWidget& find(const char* name) {
    auto* widget = window->window().findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }

  // Members are destroyed in reverse order: the window goes before the preferences it was given,
  // and the folder goes last.
  QTemporaryDir config;
  std::unique_ptr<Preferences> preferences;
  std::unique_ptr<MainWindow> window;
};

// Every control shown at once (a state the running app never reaches, where a wrong order
// cannot hide behind a control that is off): the order as the layout places them.
TEST_F(WindowKeysTest, TabFollowsTheOrderTheControlsAreSeenIn) {
  window->offerDemo(true);
  for (const char* name : {"powerSwitch", "reportButton"}) find(name).setEnabled(true);
  window->window().show();
  const std::vector<std::string> expected = {"Power", "Try the demo", "Debug", "Send error report"};

  std::vector<std::string> seen;
  std::vector<QPoint> places;
  // The focus chain is a ring, so one lap from any widget passes all the others and ends back at
  // the start.
  QWidget* start = &find("powerSwitch");
  QWidget* at = start;
  do {
    // The chain also holds labels, containers and hidden widgets; this keeps the ones Tab would
    // stop at. TabFocus is one bit of the policy, hence the mask.
    if ((at->focusPolicy() & Qt::TabFocus) != 0 && at->isVisible() && at->isEnabled() &&
        at->window() == &window->window()) {
      seen.push_back(at->accessibleName().toStdString());
      // Positions are relative to each widget's parent, so they are mapped to the window before
      // being compared.
      places.push_back(at->mapTo(&window->window(), QPoint(0, 0)));
    }
    // The size limit ends a walk that finds too much: with four names expected it stops at the
    // fifth, which already fails the comparison.
    at = at->nextInFocusChain();
  } while (at != start && seen.size() <= expected.size());
  EXPECT_EQ(seen, expected);

  // Reading order: each stop lower than the one before, or on its row and further right.
  for (std::size_t index = 1; index < places.size(); ++index) {
    const QPoint before = places[index - 1];
    const QPoint now = places[index];
    // Equal tops count as one row: (10, 300) then (90, 300) passes, (90, 300) then (10, 300)
    // fails.
    EXPECT_TRUE(now.y() > before.y() || (now.y() == before.y() && now.x() > before.x()))
        << seen[index - 1] << " at " << before.x() << "," << before.y() << " then " << seen[index]
        << " at " << now.x() << "," << now.y();
  }
}

TEST_F(WindowKeysTest, OfferedTheDemoIsTheDefaultButtonAndTakesTheKeyboard) {
  // isDefault() belongs to QPushButton, and a cast to a reference throws if the widget is of
  // another type.
  auto& demo = dynamic_cast<QPushButton&>(find("tryDemoButton"));
  auto& report = dynamic_cast<QPushButton&>(find("reportButton"));
  window->offerDemo(true);
  window->window().show();
  EXPECT_TRUE(demo.isDefault());
  EXPECT_FALSE(report.isDefault());
  // focusWidget() is the window's own record of its focused child, so this holds even if the
  // platform never activates the window.
  EXPECT_EQ(window->window().focusWidget(), &demo);
  window->offerDemo(false);
  EXPECT_FALSE(demo.isDefault()) << "a hidden button cannot be the window's default";
}

// What the user did is answered on a line of its own; the line about the blade stays.
TEST_F(WindowKeysTest, AnActionsAnswerNeverHidesWhatTheBladeIsDoing) {
  const std::string noSensor = "No motion sensor found on this computer";
  struct Step {
    Notice topic;
    std::string text;
    std::string action;  // the second line afterwards
  };
  // The steps share one status line, so each starts from what the last one left. An empty text
  // withdraws its topic's notice: the fourth step uncovers the report's answer, and the fifth
  // leaves the second line blank.
  const std::vector<Step> steps = {
      {Notice::kReport, "Handing the report to your mail program…",
       "Handing the report to your mail program…"},
      {Notice::kReport, "No mail program took the report", "No mail program took the report"},
      {Notice::kUpdate, "Checking for updates…", "Checking for updates…"},
      // The check ends: the report's answer, still true, comes back.
      {Notice::kUpdate, "", "No mail program took the report"},
      {Notice::kReport, "", ""},
  };
  StatusLine line;
  line.setNotice(Notice::kSensor, noSensor);
  for (const Step& step : steps) {
    line.setNotice(step.topic, step.text);
    EXPECT_EQ(line.text().toStdString(), noSensor) << "after " << step.text;
    EXPECT_EQ(line.actionText().toStdString(), step.action) << "after " << step.text;
  }
  // Loading takes over the first line although the sensor notice is still set; the second line
  // goes on answering independently.
  line.setLoading(true);
  line.setNotice(Notice::kReport, "No mail program took the report");
  EXPECT_EQ(line.text().toStdString(), "Loading…");
  EXPECT_EQ(line.actionText().toStdString(), "No mail program took the report");
}

TEST_F(WindowKeysTest, TheShortcutListNamesEveryKeyOnce) {
  const std::vector<ShortcutRow> rows = windowShortcuts(window->window());
  std::map<QString, QString> byKeys;
  for (const ShortcutRow& row : rows) {
    // One row may list several keys, so "F1, F2" would be checked as two entries.
    for (const QString& keys : row.keys.split(", ")) {
      EXPECT_FALSE(byKeys.contains(keys))
          << keys.toStdString() << " does both " << byKeys[keys].toStdString() << " and "
          << row.action.toStdString();
      byKeys[keys] = row.action;
    }
  }
  const std::map<QString, QString> expected = {
      {"F1", "Lumiwand Help"},
      {"F10", "Open the first menu"},
      {"Ctrl+?", "Keyboard Shortcuts"},
      {"Ctrl+O", "Open Recording…"},
      {"Ctrl+Q", "Quit"},
      {"Alt+T", "Try the demo"},
      {"Alt+D", "Debug"},
      {"Alt+P", "Power"},
      {"Alt+H", "Open the Help menu"},
  };
  for (const auto& [keys, action] : expected) {
    // A key missing from the list reads as an empty string here, so it fails the comparison and
    // the loop goes on to the next.
    EXPECT_EQ(byKeys[keys], action) << keys.toStdString();
  }
  // Whatever the menus gain later is listed too.
  for (const QAction* action : window->window().findChildren<QAction*>()) {
    if (action->shortcut().isEmpty() || !action->isVisible()) continue;
    EXPECT_TRUE(byKeys.contains(action->shortcut().toString(QKeySequence::NativeText)))
        << action->text().toStdString();
  }
}

// The text of the warning the help shows, read and closed from its own event loop; none when
// no box came.
std::optional<QString> warningDuring(QMainWindow& main, const std::function<void()>& act) {
  std::optional<QString> shown;
  // Queued before act(), because a modal box blocks inside it: the timer fires in the box's event
  // loop, reads the text and closes it, which lets act() return.
  QTimer::singleShot(0, &main, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = box->windowTitle() + "\n" + box->text();
    box->close();
  });
  act();
  // If no box came, the timer is still pending. It has to fire now, while the local it captured by
  // reference is alive.
  QCoreApplication::processEvents();
  return shown;
}

TEST_F(WindowKeysTest, F1OpensTheInstalledHelpAndSaysWhyWhenItCannot) {
  QTemporaryDir installed;
  ASSERT_TRUE(installed.isValid());
  const QString readme = installed.filePath("README.md");
  QFile file(readme);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("# Lumiwand\n");
  file.close();
  // The "gone" folder is never created, so this path cannot exist.
  const std::string missing = installed.filePath("gone/README.md").toStdString();

  struct Case {
    const char* what;
    std::string helpFile;
    bool desktopTakesIt;
    const char* warningSays;  // empty: no warning
  };
  const std::vector<Case> cases = {
      {"installed, opened", readme.toStdString(), true, ""},
      {"installed, no program for it", readme.toStdString(), false, "No program opened file://"},
      {"not installed", missing, true, "is missing"},
  };
  for (const Case& test : cases) {
    QMainWindow main;
    auto* menu = main.menuBar()->addMenu("&Help");
    HelpMenu help(main, *menu, test.helpFile);
    std::vector<std::string> handed;
    // Stands in for the desktop: it records the URL and reports the outcome at once, so any
    // warning is raised while the action is still being triggered.
    help.useHandOff([&handed, &test](const std::string& url, auto done) {
      handed.push_back(url);
      done(
          HandOff{test.desktopTakesIt, test.desktopTakesIt ? "" : "xdg-open exited with status 3"});
    });
    EXPECT_EQ(help.helpAction().shortcut(), QKeySequence(Qt::Key_F1)) << test.what;
    const std::optional<QString> warning =
        warningDuring(main, [&help] { help.helpAction().trigger(); });
    if (*test.warningSays == '\0') {
      // The message is evaluated only on failure, which is exactly when the optional holds a text
      // to read.
      EXPECT_FALSE(warning.has_value()) << test.what << ": " << warning->toStdString();
    } else {
      // Fatal, because the checks below dereference the warning.
      ASSERT_TRUE(warning.has_value()) << test.what << ": the failure went unsaid";
      EXPECT_TRUE(warning->startsWith("Can't open the help\n")) << warning->toStdString();
      EXPECT_TRUE(warning->contains(test.warningSays)) << warning->toStdString();
      EXPECT_TRUE(warning->contains("man lumiwand")) << warning->toStdString();
    }
    if (test.helpFile == missing) {
      EXPECT_TRUE(handed.empty()) << "nothing to hand to the desktop";
      EXPECT_TRUE(warning->contains(QString::fromStdString(missing))) << warning->toStdString();
    } else {
      EXPECT_EQ(handed, std::vector<std::string>{"file://" + readme.toStdString()}) << test.what;
    }
  }
}

}  // namespace
}  // namespace lumiwand::qt
