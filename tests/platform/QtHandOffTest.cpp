// The desktop's answers that arrive later or change on their own: whether xdg-open took an
// address (a stand-in first on PATH, as the real one would be), and the sound status notice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "platform/qt/QtDesktop.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::waitUntil;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QApplication>);

constexpr const char* kAddress =
    "mailto:reports@lumiwand.example?subject=Lumiwand%20Error%20Report&body=SMS%20Error%3A%20-2";

class StubPlayer : public sound::SoundPlayer {
 public:
  explicit StubPlayer(bool& silent) : silent_(silent) {}
  void play(const std::string&) override {}
  void stop(const std::string&) override {}
  bool isPlaying(const std::string&) override { return false; }
  int soundsFound() const override { return 0; }
  std::string directory() const override { return "/nowhere"; }
  bool isSilent() const override { return silent_; }

 private:
  bool& silent_;
};

class RecordingView : public WindowView {
 public:
  void showNotice(Notice topic, const std::string& text) override { notices[topic] = text; }
  void showMotion(const MotionFrame&) override {}
  void showGlow(int, int) override {}
  void offerDemo(bool) override {}
  std::map<Notice, std::string> notices;
};

class QtHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", folder.path().toStdString().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.filePath("config").toStdString().c_str(), 1);
    DesktopOptions options;
    options.makePlayer = [this](const std::string&, auto) {
      return std::make_unique<StubPlayer>(silent);
    };
    desktop = std::make_unique<QtDesktop>(options);
  }
  void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

  // A stand-in xdg-open that records its arguments, one a line, and ends with `tail`.
  void standIn(const std::string& tail) {
    const std::string path = folder.filePath("xdg-open").toStdString();
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                        << folder.filePath("args").toStdString() << "'; done\n"
                        << tail << "\n";
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  std::string args() const {
    std::ifstream file(folder.filePath("args").toStdString());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::optional<HandOff> handOff() {
    std::optional<HandOff> answer;
    desktop->handOffUrl(kAddress, [&answer](const HandOff& result) { answer = result; });
    waitUntil([&answer] { return answer.has_value(); });
    return answer;
  }

  QTemporaryDir folder;
  std::string savedPath;
  bool silent = false;
  std::unique_ptr<QtDesktop> desktop;
};

TEST_F(QtHandOffTest, AnOpenerThatFailsIsNotTakenAndSaysItsStatus) {
  standIn("exit 3");
  const auto answer = handOff();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->taken);
  EXPECT_NE(answer->why.find("status 3"), std::string::npos) << answer->why;
  EXPECT_EQ(args(), std::string(kAddress) + "\n");
}

TEST_F(QtHandOffTest, NoOpenerOnPathIsNotTaken) {
  const auto answer = handOff();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->taken);
  EXPECT_NE(answer->why.find("xdg-open"), std::string::npos) << answer->why;
}

TEST_F(QtHandOffTest, AnOpenerThatSucceedsGetsTheAddressUnchangedAndAnswersLater) {
  standIn("/bin/sleep 0.3; exit 0");
  std::optional<HandOff> answer;
  desktop->handOffUrl(kAddress, [&answer](const HandOff& result) { answer = result; });
  // The window thread does not wait for the opener: the answer comes from the event loop.
  EXPECT_FALSE(answer.has_value());
  ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
  EXPECT_TRUE(answer->taken);
  EXPECT_EQ(args(), std::string(kAddress) + "\n");
}

// The mail program xdg-open starts writes to its standard streams after xdg-open is gone (in
// the background) or after the app is gone (in the foreground): it must live on and write
// without harm, in a session of its own, reading nothing of ours.
struct MailProgramCase {
  const char* name;
  bool background;  // else xdg-open waits for it and the app quits meanwhile
};

class MailProgramTest : public QtHandOffTest,
                        public ::testing::WithParamInterface<MailProgramCase> {
 protected:
  // A stand-in mail program: says it started, waits until its starter has gone, writes a megabyte
  // to each standard stream, then says where its input came from, its session, and that it lived.
  std::string mailProgram() const {
    const std::string dir = folder.path().toStdString();
    return "/bin/sh -c 'echo yes > " + dir +
           "/started; /bin/sleep 0.5; "
           "/usr/bin/head -c 1000000 /dev/zero >&2; "
           "/usr/bin/head -c 1000000 /dev/zero; /bin/readlink /proc/$$/fd/0 > " +
           dir + "/stdin; read -r p c s pp pg sid rest < /proc/$$/stat; echo $sid > " + dir +
           "/sid; echo yes > " + dir + "/alive'";
  }
  std::string contentsOf(const char* name) const {
    std::ifstream file(folder.filePath(name).toStdString());
    std::string line;
    std::getline(file, line);
    return line;
  }
};

TEST_P(MailProgramTest, LivesOnAndWritesWithoutHarmInASessionOfItsOwn) {
  standIn(mailProgram() + (GetParam().background ? " &" : ""));
  std::optional<HandOff> answer;
  desktop->handOffUrl(kAddress, [&answer](const HandOff& result) { answer = result; });
  if (GetParam().background) {
    ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
    EXPECT_TRUE(answer->taken) << answer->why;
  } else {
    // Only once the mail program runs: a quit before xdg-open starts it takes xdg-open alone.
    ASSERT_TRUE(waitUntil([this] { return contentsOf("started") == "yes"; }))
        << "xdg-open did not start the mail program";
    desktop.reset();  // the app quits while xdg-open waits for the mail program
  }
  EXPECT_TRUE(waitUntil([this] { return contentsOf("alive") == "yes"; }))
      << "the mail program died on its way";
  EXPECT_EQ(contentsOf("stdin"), "/dev/null");
  EXPECT_NE(contentsOf("sid"), std::to_string(::getsid(0))) << "it shares our session";
}

INSTANTIATE_TEST_SUITE_P(Table, MailProgramTest,
                         ::testing::Values(MailProgramCase{"Background", true},
                                           MailProgramCase{"Foreground", false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(QtHandOffTest, TheStatusLineSaysSoundIsOffWhileItLasts) {
  RecordingView view;
  desktop->attachView(&view);
  EXPECT_EQ(view.notices[Notice::kSound], "");
  silent = true;
  desktop->isSoundPlaying("idle0");
  EXPECT_NE(view.notices[Notice::kSound].find("Sound is off"), std::string::npos);
  silent = false;
  desktop->playSound("idle0");
  EXPECT_EQ(view.notices[Notice::kSound], "");
  desktop->attachView(nullptr);
}

}  // namespace
}  // namespace lumiwand::qt
