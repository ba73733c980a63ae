// The window's own parts on the offscreen platform: switching to a recording without a restart,
// the status line's choice of what to say, and the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "BuildInfo.h"
#include "platform/GlowModel.h"
#include "platform/qt/BladeGlow.h"
#include "platform/qt/ControllerHost.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/StatusLine.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/StubDelegate.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::StubDelegate;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

class SilentPlayer : public SoundPlayer {
 public:
  void play(const std::string&) override {}
  void stop(const std::string&) override {}
  bool isPlaying(const std::string&) override { return false; }
  int soundsFound() const override { return 0; }
  std::string directory() const override { return {}; }
};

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

class WindowViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toStdString().c_str(), 1);
    DesktopOptions options;
    options.makePlayer = [](const std::string&, auto) { return std::make_unique<SilentPlayer>(); };
    desktop = std::make_unique<QtDesktop>(options);
    window = std::make_unique<MainWindow>(desktop->preferences());
  }

  QTemporaryDir config;
  std::unique_ptr<QtDesktop> desktop;
  std::unique_ptr<MainWindow> window;
};

// The first controller starts before the window is built (its init plays the start sound) and
// gets the outlets once the window is there; a recording chosen later gets them at once.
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
  EXPECT_EQ(host.replay("/recordings/bad.motion"),
            "/recordings/bad.motion:3: expected three numbers");
  host.debug();
  EXPECT_EQ(first->calls.back(), "debug");

  // A good one: built as --replay would, handed the window, and the only one the actions reach.
  EXPECT_EQ(host.replay("/recordings/demo.motion"), "");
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
  window->onReplayRequested([&problem](const std::string&) { return problem; });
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

TEST_F(WindowViewTest, TheStatusLineShowsTheMostUrgentTopic) {
  StatusLine line;
  line.setNotice(Notice::kSource, "Replaying demo.motion");
  EXPECT_EQ(line.text(), "Replaying demo.motion");
  line.setNotice(Notice::kSound, "Sound is off");
  line.setNotice(Notice::kSensor, "No motion sensor found on this computer");
  EXPECT_EQ(line.text(), "No motion sensor found on this computer");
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
