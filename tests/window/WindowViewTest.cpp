// The window's own parts on the offscreen platform: switching to a recording without a restart,
// the status line's choice of what to say, and the About box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

#include "BuildInfo.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/startup/ControllerHost.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/SilentDesktopTest.h"
#include "tests/support/StubDelegate.h"
#include "window/BladeGlow.h"
#include "window/MainWindow.h"
#include "window/PreferencesDialog.h"
#include "window/StatusLine.h"
#include "window/model/GlowModel.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::StubDelegate;

// A stand-in for the tick, and how many of it the window must see while a recording loads.
constexpr int kTickMs = 10;
constexpr int kTicksWhileLoading = 5;
constexpr int kSpinSliceMs = 10;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

// A factory that refuses the files it is told to and otherwise builds a stub per call,
// remembering what each one was asked for.
struct Factory {
  std::vector<std::string> replayFiles;
  std::vector<StubDelegate*> built;
  std::vector<bool> alive;
  std::string refuse;

  ControllerOrError operator()(Desktop&, const LaunchOptions& options) {
    replayFiles.push_back(options.replayFile);
    if (!refuse.empty() && options.replayFile == refuse) {
      return ControllerOrError{nullptr, refuse + ":3: expected three numbers"};
    }
    auto stub = std::make_unique<StubDelegate>();
    built.push_back(stub.get());
    return ControllerOrError{std::move(stub), {}};
  }
};

class WindowViewTest : public testing::SilentDesktopTest {
 protected:
  void SetUp() override {
    SilentDesktopTest::SetUp();
    window = std::make_unique<MainWindow>(desktop->preferences());
  }

  std::unique_ptr<MainWindow> window;
};

// Runs the window's event loop until `done` holds, at most kWaitBound; false when it never did.
constexpr std::chrono::seconds kWaitBound{10};

bool spinUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > std::chrono::milliseconds(kWaitBound).count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kSpinSliceMs);
  }
  return true;
}

// Asks the host to replay a file and waits for its answer: the error, or empty.
std::optional<std::string> replayAndWait(ControllerHost& host, const std::string& file) {
  std::optional<std::string> answer;
  host.replay(file, [&answer](const std::string& problem) { answer = problem; });
  spinUntil([&answer] { return answer.has_value(); });
  return answer;
}

// The first controller starts before the window is built (its init plays the start sound) and
// gets the outlets once the window is there; a recording chosen later gets them at once.
// Alt and a letter must reach one control: with two on the same letter the key only cycles the
// focus between them, and neither acts.
TEST_F(WindowViewTest, TheVolumeMovesInAudibleStepsAndShowsItsValue) {
  PreferencesDialog dialog(
      desktop->preferences(), [] {}, nullptr);
  auto* slider = dialog.findChild<QSlider*>("soundVolume");
  auto* shown = dialog.findChild<QLabel*>("soundVolumeValue");
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(shown, nullptr);
  slider->setValue(50);
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(slider->value(), 55);
  EXPECT_EQ(shown->text(), "55 %");
  EXPECT_EQ(desktop->preferences().soundVolume(), 55);
}

TEST_F(WindowViewTest, NoMnemonicIsUsedTwiceInTheWindow) {
  std::map<QChar, QStringList> owners;
  const auto note = [&owners](const QString& text) {
    const qsizetype at = text.indexOf('&');
    if (at >= 0 && at + 1 < text.size() && text[at + 1] != '&') {
      owners[text[at + 1].toLower()] << text;
    }
  };
  for (const QAbstractButton* button : window->window().findChildren<QAbstractButton*>()) {
    note(button->text());
  }
  for (const QAction* menu : window->window().menuBar()->actions()) note(menu->text());
  ASSERT_FALSE(owners.empty());
  for (const auto& [letter, texts] : owners) {
    EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << ": "
                               << texts.join(", ").toStdString();
  }
}

TEST_F(WindowViewTest, ARecordingReplacesTheControllerAndABadOneLeavesItRunning) {
  Factory factory;
  factory.refuse = "/recordings/bad.motion";
  auto* made = &factory;
  ControllerHost host([made](Desktop& d, const LaunchOptions& o) { return (*made)(d, o); },
                      *desktop, LaunchOptions{});
  ASSERT_EQ(host.start(), "");
  ASSERT_EQ(factory.built.size(), 1u);
  StubDelegate* first = factory.built[0];
  EXPECT_TRUE(first->calls.empty()) << "no outlets before there is a window";
  host.attachWindow(*window);
  EXPECT_NE(first->outlets.f1, nullptr);
  host.check();
  EXPECT_EQ(first->calls, (std::vector<std::string>{"setOutlets", "awakeFromNib", "check"}));

  // A file that can't be played: the error names its line; the running controller stays.
  EXPECT_EQ(replayAndWait(host, "/recordings/bad.motion"),
            "/recordings/bad.motion:3: expected three numbers");
  host.debug();
  EXPECT_EQ(first->calls.back(), "debug");

  // A good one: built as --replay would, handed the window, and the only one the actions reach.
  EXPECT_EQ(replayAndWait(host, "/recordings/demo.motion"), "");
  ASSERT_EQ(factory.built.size(), 2u);
  StubDelegate* second = factory.built[1];
  EXPECT_EQ(second->calls, (std::vector<std::string>{"setOutlets", "awakeFromNib"}));
  EXPECT_NE(second->outlets.f1, nullptr);
  host.report();
  EXPECT_EQ(second->calls.back(), "report");
  EXPECT_EQ(factory.replayFiles,
            (std::vector<std::string>{"", "/recordings/bad.motion", "/recordings/demo.motion"}));
  host.stop();
}

// What a modal message box showed, read from inside its own event loop.
struct BoxShown {
  QString title;
  QString text;
  bool plain = false;  // the box and the label that shows its text take it as plain text
};

// A recording's bad line is quoted in the error: it must read as the characters it holds, never
// as a link that a click hands to xdg-open, nor with controls and direction marks at work.
TEST_F(WindowViewTest, ARecordingsBadLineIsShownAsPlainEscapedText) {
  const std::string problem =
      "/recordings/take\xE2\x80\xAEnoitom.txt:3: expected three numbers, got "
      "<a href=\"file:///etc/passwd\">Repair recording</a>\x1b[2J";
  window->onReplayRequested(
      [&problem](const std::string&, const MainWindow::ReplayDone& done) { done(problem); });
  window->offerDemo(true);
  window->window().show();

  auto shown = std::make_shared<std::optional<BoxShown>>();
  auto* poll = new QTimer(&window->window());
  QObject::connect(poll, &QTimer::timeout, [poll, shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    BoxShown seen{box->windowTitle(), box->text(), box->textFormat() == Qt::PlainText};
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      if (label->text() == box->text()) {
        seen.plain = seen.plain && label->textFormat() == Qt::PlainText;
      }
    }
    *shown = seen;
    box->close();
  });
  poll->start(20);
  window->window().findChild<QPushButton*>("tryDemoButton")->click();

  ASSERT_TRUE(shown->has_value()) << "no modal box for a recording that can't be played";
  EXPECT_EQ((*shown)->title, "Can't play this recording");
  EXPECT_TRUE((*shown)->plain) << "the error is taken as rich text";
  EXPECT_EQ((*shown)->text.toStdString(),
            "/recordings/take\\xe2\\x80\\xaenoitom.txt:3: expected three numbers, got "
            "<a href=\"file:///etc/passwd\">Repair recording</a>\\x1b[2J");
}

// Holds the reading of a recording until the window's thread lets it go, the way a big file
// holds it for a while: the window's thread can only let it go if nothing blocks it meanwhile.
class ReadGate {
 public:
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Bounded, so that a window's thread stuck in the read fails the test instead of hanging it.
  bool waitOpen() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, kWaitBound, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// What became of each request, by number (0 is the start).
struct RequestLog {
  std::mutex mutex;
  std::vector<int> prepared;   // as their reads ended, on the reading threads
  std::vector<int> stopped;    // those that were asked to stop by the time their reads ended
  std::vector<int> built;      // as their controllers were built, on the window's thread
  std::vector<int> discarded;  // as their factories went, wherever
};

// Notes in the log when the factory it travels with goes.
struct Discarded {
  std::shared_ptr<RequestLog> log;
  int request;
  ~Discarded() {
    const std::lock_guard lock(log->mutex);
    log->discarded.push_back(request);
  }
};

bool contains(RequestLog& log, const std::vector<int> RequestLog::*list, int request) {
  const std::lock_guard lock(log.mutex);
  const std::vector<int>& in = log.*list;
  return std::find(in.begin(), in.end(), request) != in.end();
}

// Request 1, the first choice in the window, reads until the gate opens, whether asked to stop
// or not, as a read stuck in a slow file system would.
TEST_F(WindowViewTest, TheWindowGoesOnWhileARecordingLoadsAndTheLatestChoiceWins) {
  auto gate = std::make_shared<ReadGate>();
  auto log = std::make_shared<RequestLog>();
  auto requests = std::make_shared<std::atomic<int>>(0);
  ControllerPreparer preparer = [gate, log, requests](
                                    const LaunchOptions&,
                                    const std::stop_token& stop) -> ControllerFactory {
    const int request = (*requests)++;
    if (request == 1 && !gate->waitOpen()) ADD_FAILURE() << "the window never let the read go";
    {
      const std::lock_guard lock(log->mutex);
      log->prepared.push_back(request);
      if (stop.stop_requested()) log->stopped.push_back(request);
    }
    auto discarded = std::make_shared<Discarded>(Discarded{log, request});
    return [log, request, discarded](Desktop&, const LaunchOptions&) {
      log->built.push_back(request);
      return ControllerOrError{std::make_unique<StubDelegate>(), {}};
    };
  };
  ControllerHost host(preparer, *desktop, LaunchOptions{});
  ASSERT_EQ(host.start(), "");
  host.attachWindow(*window);
  std::vector<std::string> answers;
  window->onReplayRequested(
      [&host, &answers](const std::string& file, MainWindow::ReplayDone done) {
        host.replay(file, [&answers, done = std::move(done)](const std::string& problem) {
          answers.push_back(problem);
          done(problem);
        });
      });
  auto* status = window->window().findChild<StatusLine*>("statusLine");
  ASSERT_NE(status, nullptr);
  window->showNotice(Notice::kSensor, "No motion sensor found on this computer");
  window->offerDemo(true);

  // The first choice: the window says so, and its thread goes on (a timer standing in for the
  // tick keeps firing) while the read is held.
  status->demoButton().click();
  EXPECT_EQ(status->text().toStdString(), "Loading…") << "over the sensor's notice";
  EXPECT_TRUE(host.loading());
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(kTickMs);
  EXPECT_TRUE(spinUntil([&ticks] { return ticks >= kTicksWhileLoading; }))
      << "the window's thread stopped while the recording loaded";
  EXPECT_EQ(status->text().toStdString(), "Loading…");
  EXPECT_TRUE(answers.empty());

  // A second choice while the first still loads replaces it, without waiting for it.
  status->demoButton().click();
  ASSERT_TRUE(spinUntil([&answers] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_EQ(log->built, (std::vector<int>{0, 2}));
  EXPECT_FALSE(host.loading());
  EXPECT_EQ(status->text().toStdString(), "No motion sensor found on this computer");

  // The first read ends after all: it was asked to stop, and what it answers is dropped, never
  // built over the second.
  gate->open();
  ASSERT_TRUE(spinUntil([&log] { return contains(*log, &RequestLog::discarded, 1); }));
  EXPECT_TRUE(contains(*log, &RequestLog::stopped, 1));
  EXPECT_EQ(log->built, (std::vector<int>{0, 2}));
  EXPECT_EQ(answers.size(), 1u);
  host.stop();
}

TEST_F(WindowViewTest, TheStatusLineShowsTheMostUrgentTopic) {
  StatusLine line;
  line.setNotice(Notice::kSource, "Replaying demo.motion");
  EXPECT_EQ(line.text(), "Replaying demo.motion");
  line.setNotice(Notice::kSound, "Sound is off");
  line.setNotice(Notice::kSensor, "No motion sensor found on this computer");
  // What the run reads from is said beside the sensor's state.
  EXPECT_EQ(line.text(), "No motion sensor found on this computer \u2014 Replaying demo.motion");
  line.setNotice(Notice::kSensor, "");
  EXPECT_EQ(line.text(), "Sound is off");
  line.setNotice(Notice::kSound, "");
  EXPECT_EQ(line.text(), "Replaying demo.motion");
  line.setNotice(Notice::kSource, "");
  EXPECT_EQ(line.text(), "");
}

TEST_F(WindowViewTest, WhatWasSaidBeforeTheWindowCameIsShownWhenItDoes) {
  MainWindow later(desktop->preferences());
  desktop->attachView(nullptr);
  desktop->showNotice(Notice::kSource, "Recording to /tmp/mine.motion");
  desktop->offerDemo(true);
  desktop->showGlow(GlowModel::kFullLevel, 0);
  desktop->attachView(&later);
  auto* status = later.window().findChild<StatusLine*>("statusLine");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Recording to /tmp/mine.motion");
  EXPECT_FALSE(status->demoButton().isHidden());
  auto* blade = later.window().findChild<BladeGlow*>();
  ASSERT_NE(blade, nullptr);
  EXPECT_GT(blade->brightness(), 0.0) << "the light asked for before the window came";
  desktop->attachView(nullptr);
}

// What an open About box showed, taken while it was up.
struct AboutShown {
  QString title;
  QString plainText;
  QStringList links;      // each link's address
  QStringList linkTexts;  // and the words it shows
  bool linksOpen = false;
};

AboutShown readAboutBox(QMessageBox& box) {
  AboutShown shown;
  shown.title = box.windowTitle();
  QTextDocument document;
  document.setHtml(box.text());
  shown.plainText = document.toPlainText();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (!format.isAnchor()) continue;
      shown.links << format.anchorHref();
      shown.linkTexts << fragment.fragment().text();
    }
  }
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() != box.text()) continue;
    shown.linksOpen = label->openExternalLinks() &&
                      label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse);
  }
  return shown;
}

TEST_F(WindowViewTest, HelpAboutShowsTheVersionLicenceProjectPageAndRecordingCredits) {
  QMainWindow& main = window->window();
  auto* help = main.findChild<QMenu*>("helpMenu");
  auto* about = main.findChild<QAction*>("actionAbout");
  ASSERT_NE(help, nullptr);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(help->actions().contains(about));
  EXPECT_EQ(about->text().remove('&'), "About Lumiwand");

  // The box is modal: it is read and closed from inside its own event loop.
  std::optional<AboutShown> shown;
  QTimer::singleShot(0, &main, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = readAboutBox(*box);
    box->close();
  });
  about->trigger();

  ASSERT_TRUE(shown.has_value()) << "Help > About Lumiwand showed no modal box";
  EXPECT_EQ(shown->title, "About Lumiwand");
  const QString text = shown->plainText;
  EXPECT_TRUE(text.contains(QString("Lumiwand ") + build::kVersion)) << text.toStdString();
  EXPECT_TRUE(text.contains("Licence: MIT")) << text.toStdString();
  // The demo recordings are someone else's data: their source, licence and holder are named.
  for (const char* credit : {"MIMSunit", "mHealth Research Group", "MIT licence",
                             "Copyright (c) 2020, Northeastern University"}) {
    EXPECT_TRUE(text.contains(credit)) << credit << " missing from: " << text.toStdString();
  }
  EXPECT_EQ(shown->links, QStringList{LUMIWAND_HOMEPAGE});
  EXPECT_EQ(shown->linkTexts, QStringList{LUMIWAND_HOMEPAGE});
  EXPECT_TRUE(shown->linksOpen) << "the project page must open on a click";
}

}  // namespace
}  // namespace lumiwand::qt
