/*
 * Drives a real QtDesktop on a Qt event loop and checks its log lines, sound bank lookup, URL
 * checks, repeating timers and alerts. The fixture gives each desktop a RecordingPlayer, so sounds
 * end up as lines in a journal instead of being played. Timer tests keep waiting after the last
 * expected call to catch a late one. An alert blocks its caller, so the alert tests first start a
 * polling QTimer, which answers the box from inside runAlert.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <set>

#include "BuildInfo.h"
#include "platform/SoundBank.h"
#include "platform/qt/QtDesktop.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::waitUntil;

using std::chrono::milliseconds;

// Registers during static initialisation, because GoogleTest wants its environments before
// RUN_ALL_TESTS. GoogleTest owns and deletes the environment; the pointer only gives the call a
// place at namespace scope.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

// A sound player that remembers what it was asked, for a bank of `found` names.
class RecordingPlayer : public sound::SoundPlayer {
 public:
  // Keeps a reference to the journal, which must outlive the player. The fixture owns it, and the
  // desktops are locals of the tests, gone before the fixture is.
  RecordingPlayer(std::string directory, int found, std::vector<std::string>& journal)
      : directory_(std::move(directory)), found_(found), journal_(journal) {}
  void play(const std::string& name) override {
    journal_.push_back("player play " + name);
    playing_.insert(name);
  }
  void stop(const std::string& name) override {
    journal_.push_back("player stop " + name);
    playing_.erase(name);
  }
  bool isPlaying(const std::string& name) override { return playing_.count(name) > 0; }
  int soundsFound() const override { return found_; }
  std::string directory() const override { return directory_; }

 private:
  std::string directory_;
  int found_;
  std::vector<std::string>& journal_;
  std::set<std::string> playing_;
};

class QtDesktopTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtDesktop> makeDesktop(bool verbose, std::string soundsDir = "/banks/mine") {
    DesktopOptions options;
    options.soundsDir = std::move(soundsDir);
    options.verbose = verbose;
    // The factory notes the directory the desktop chose and hands over a bank of 3 sounds, the 3
    // in the expected line "sounds 3/". The notes stay in the fixture, so they can be read after
    // the desktop is gone.
    options.makePlayer = [this](const std::string& directory, auto) {
      playerDirectory = directory;
      return std::make_unique<RecordingPlayer>(directory, 3, journal);
    };
    return std::make_unique<QtDesktop>(options);
  }
  std::vector<std::string> journal;
  std::string playerDirectory;
};

TEST_F(QtDesktopTest, VerboseEventLinesStandAloneOnStandardError) {
  ::testing::internal::CaptureStderr();
  // Made after the capture starts, so that whatever construction writes is compared too.
  auto desktop = makeDesktop(true);
  desktop->playSound("swing3");
  desktop->stopSound("idle0");
  desktop->logEvent("tick 1 2 3 4");
  // Sound events are the controller's to write; the desktop only reports the bank it found.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "sounds 3/" + std::to_string(kSoundBankSize) + " /banks/mine\ntick 1 2 3 4\n");
  EXPECT_EQ(journal, (std::vector<std::string>{"player play swing3", "player stop idle0"}));
  EXPECT_FALSE(desktop->isSoundPlaying("idle0"));
}

TEST_F(QtDesktopTest, EventLinesAreDroppedWithoutVerbose) {
  ::testing::internal::CaptureStderr();
  auto desktop = makeDesktop(false);
  desktop->playSound("on0");
  desktop->logEvent("tick 1 2 3 4");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(desktop->isSoundPlaying("on0"));
}

TEST_F(QtDesktopTest, SystemLogLinesCarryTheTextWholeAndUnformatted) {
  auto desktop = makeDesktop(false);
  ::testing::internal::CaptureStderr();
  // Conversions such as %s must come out as typed, which they would not if the text were used as a
  // format string.
  desktop->log("Specs: 4, %s%n%x");
  desktop->log("Version: 1.0.0\nSMS Error: -2");
  // A line break inside a text is shown, not obeyed: outside text in it (a model name) can
  // never start a line of its own.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lumiwand: Specs: 4, %s%n%x\nlumiwand: Version: 1.0.0\\x0aSMS Error: -2\n");
}

TEST_F(QtDesktopTest, FindsTheBankBesideTheExecutableUnlessToldOtherwise) {
  // An empty directory asks for the default. The desktop is dropped at once; only the directory
  // given to the factory matters.
  makeDesktop(false, "");
  EXPECT_EQ(playerDirectory, defaultSoundsDir());
  EXPECT_TRUE(QString::fromStdString(playerDirectory).endsWith("/share/lumiwand/sounds"));
  EXPECT_FALSE(QString::fromStdString(playerDirectory).contains(".."));
}

TEST_F(QtDesktopTest, BundleFactsComeFromTheBuild) {
  auto desktop = makeDesktop(false);
  EXPECT_EQ(desktop->bundleIdentifier(), build::kAppId);
  EXPECT_EQ(desktop->bundleVersion(), build::kVersion);
}

struct UrlCase {
  const char* url;
  bool valid;
};

// Uses WithParamInterface because QtDesktopTest already derives from testing::Test, and
// TestWithParam would add a second such base.
class UrlValidityTest : public QtDesktopTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlValidityTest, AcceptsOnlyWellFormedAddressesWithAScheme) {
  EXPECT_EQ(makeDesktop(false)->isValidUrl(GetParam().url), GetParam().valid) << GetParam().url;
}

// The refused rows are an empty text, a missing scheme, a space in the host and a percent sign not
// followed by two hex digits.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlValidityTest,
    ::testing::Values(UrlCase{"https://lumiwand.example/apps/version.php?current=1.0", true},
                      UrlCase{"mailto:reports@lumiwand.example?subject=Lumiwand%20Error", true},
                      UrlCase{"http://127.0.0.1:8080/x", true}, UrlCase{"", false},
                      UrlCase{"lumiwand.example/no-scheme", false},
                      UrlCase{"http://exa mple.com/", false},
                      UrlCase{"https://lumiwand.example/%zz", false}));

TEST_F(QtDesktopTest, OpenUrlRefusesWhatIsNoUrl) {
  EXPECT_FALSE(makeDesktop(false)->openUrl("not a url at all"));
}

// --- timers ---

TEST_F(QtDesktopTest, TimerRepeatsUntilInvalidated) {
  auto desktop = makeDesktop(false);
  int calls = 0;
  auto timer = desktop->scheduleRepeatingTimer(milliseconds(10), [&calls] { ++calls; });
  EXPECT_EQ(calls, 0) << "the first call comes one interval after scheduling, not at once";
  EXPECT_TRUE(timer->isValid());
  EXPECT_TRUE(waitUntil([&calls] { return calls >= 3; }));
  timer->invalidate();
  EXPECT_FALSE(timer->isValid());
  const int atInvalidate = calls;
  // Waits 100 ms more, ten intervals of the 10 ms timer, so a timer still running would raise the
  // count.
  QElapsedTimer settle;
  settle.start();
  waitUntil([&settle] { return settle.elapsed() > 100; });
  EXPECT_EQ(calls, atInvalidate);
}

TEST_F(QtDesktopTest, TimerMayInvalidateItselfFromItsOwnCallback) {
  auto desktop = makeDesktop(false);
  int calls = 0;
  // Declared before it is assigned, since the callback captures it by reference. This works
  // because the first call comes an interval later, when the handle is in place.
  std::unique_ptr<Timer> timer;
  timer = desktop->scheduleRepeatingTimer(milliseconds(5), [&] {
    ++calls;
    timer->invalidate();
  });
  EXPECT_TRUE(waitUntil([&calls] { return calls >= 1; }));
  QElapsedTimer settle;
  settle.start();
  waitUntil([&settle] { return settle.elapsed() > 100; });
  EXPECT_EQ(calls, 1);
}

TEST_F(QtDesktopTest, TimerMayDropItsOwnHandleFromItsOwnCallback) {
  auto desktop = makeDesktop(false);
  int calls = 0;
  std::unique_ptr<Timer> timer;
  timer = desktop->scheduleRepeatingTimer(milliseconds(5), [&] {
    // Counted before the reset, so the callback uses none of its captures once their owner is
    // destroyed.
    ++calls;
    timer.reset();  // destroys the handle, and with it the callback's owner, mid-call
  });
  EXPECT_TRUE(waitUntil([&timer] { return timer == nullptr; }));
  QElapsedTimer settle;
  settle.start();
  waitUntil([&settle] { return settle.elapsed() > 100; });
  EXPECT_EQ(calls, 1);
}

TEST_F(QtDesktopTest, DroppingTheHandleStopsTheTimer) {
  auto desktop = makeDesktop(false);
  int fastCalls = 0;
  int slowCalls = 0;
  auto fast = desktop->scheduleRepeatingTimer(milliseconds(5), [&] { ++fastCalls; });
  // The slow timer is the clock: its three calls take about 60 ms, time for about twelve calls of
  // the 5 ms timer if it still ran.
  auto slow = desktop->scheduleRepeatingTimer(milliseconds(20), [&] { ++slowCalls; });
  fast.reset();
  EXPECT_TRUE(waitUntil([&slowCalls] { return slowCalls >= 3; }));
  EXPECT_EQ(fastCalls, 0);
}

// --- alerts ---

// Answers the alert that opens next by pressing the button titled `title`, once it shows.
void pressWhenShown(const QString& title, QStringList& shownButtons, QString& informative) {
  // Must be set up before runAlert, which does not return until the box closes. The lambda holds
  // references to the two outputs, so they must live until the box has been answered. The timer
  // has no parent and deletes itself once it has found a box.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, title, &shownButtons, &informative] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    shownButtons.clear();
    for (QAbstractButton* button : box->buttons()) shownButtons << button->text();
    // This is the object name Qt itself gives the label. A label that could interpret markup
    // yields a marker instead, which then differs from the expected text.
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
      informative = label->textFormat() == Qt::PlainText ? label->text() : "(rich text)";
    }
    // A title that matches no button leaves the box open and runAlert waiting.
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == title) button->click();
    }
  });
  poll->start(20);
}

// An empty button title in request asks for no such button, but with all three empty the box is
// still expected to offer OK.
struct AlertCase {
  const char* name;
  AlertRequest request;
  QString press;
  int answer;
  QStringList shown;
};

void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

class AlertTest : public QtDesktopTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(AlertTest, ShowsTheGivenButtonsAndAnswersByRole) {
  auto desktop = makeDesktop(false);
  QStringList shown;
  QString informative;
  pressWhenShown(GetParam().press, shown, informative);
  EXPECT_EQ(desktop->runAlert(GetParam().request), GetParam().answer);
  // Both lists are sorted, since the order of the buttons is not under test.
  shown.sort();
  QStringList expected = GetParam().shown;
  expected.sort();
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(informative.toStdString(), GetParam().request.informativeText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlertTest,
    ::testing::Values(
        AlertCase{"Default",
                  {"New version", "Download", "Cancel", "", "1.1 <b>is</b> out"},
                  "Download",
                  kAlertDefault,
                  {"Download", "Cancel"}},
        AlertCase{"Alternate",
                  {"New version", "Download", "Cancel", "", "%@ %s"},
                  "Cancel",
                  kAlertAlternate,
                  {"Download", "Cancel"}},
        AlertCase{"Other",
                  {"Title", "Yes", "No", "Later", "text"},
                  "Later",
                  kAlertOther,
                  {"Yes", "No", "Later"}},
        AlertCase{"OnlyDefault",
                  {"Title", "OK", "", "", "<a href='x'>link</a>"},
                  "OK",
                  kAlertDefault,
                  {"OK"}},
        AlertCase{
            "NoButtonsStillClosable", {"Title", "", "", "", "text"}, "OK", kAlertDefault, {"OK"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(QtDesktopTest, EscapeDismissesWithTheDefaultAnswerNotTheAlternate) {
  // The alternate button of the update alert opens a download page; Escape must never do so.
  auto desktop = makeDesktop(false);
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    // sendEvent delivers before it returns, so the event can live on the stack.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  poll->start(20);
  // Ignore is the default button here and Download the alternate, so kAlertDefault shows that
  // Escape did not pick Download.
  EXPECT_EQ(desktop->runAlert({"Version Info", "Ignore", "Download", "", "A newer version"}),
            kAlertDefault);
}

}  // namespace
}  // namespace lumiwand::qt
