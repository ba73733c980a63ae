/*
 * Runs the keyboard light client against mocked UPower and logind services on a private D-Bus
 * daemon, with an LED in a temporary /sys. The client prefers UPower, then logind, then the LED's
 * own file, and the tests tell which one won by its name and by where the writes landed. Services
 * are started before the client is made, so that they are there when it picks one; to upset a
 * back-end already chosen, a test calls init() first and then replaces the mock's methods. A
 * request can return before the light has changed, so results are polled for with eventually().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <sstream>

#include "backlight/KbLightClient.h"
#include "backlight/dbus/DesktopLight.h"
#include "tests/backlight/DBusMock.h"
#include "tests/backlight/Polling.h"
#include "tests/fakes/RecordingLog.h"
#include "tests/support/TempSysfs.h"

namespace lumiwand {
namespace {

using testing::DBusMockService;
using ::testing::ElementsAre;
using testing::eventually;
using ::testing::IsEmpty;
using testing::PrivateBus;
using ::testing::StartsWith;
using testing::TempSysfs;

// The LED's folder name in the temporary /sys, and also the second argument the logind mock
// expects in SetBrightness.
constexpr char kLed[] = "smc::kbd_backlight";
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kKbdPath = QStringLiteral("/org/freedesktop/UPower/KbdBacklight");
const QString kKbdInterface = QStringLiteral("org.freedesktop.UPower.KbdBacklight");
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// An interface made up for the tests. It sits on the same object as the mocked method, because the
// record is kept as an attribute of that object.
const QString kRecorder = QStringLiteral("test.Recorder");
// The UPower mock's own interface for what a test sets and reads
// (tests/support/upower_keyboard_light.py).
const QString kUPowerControl = QStringLiteral("test.Control");
// Longer than the back-ends wait for a reply, so the service looks busy.
const QString kStall = QStringLiteral("__import__('time').sleep(2)");
// Long enough that the fade is still under way when a test cuts it short, stops the service or
// closes the light.
constexpr int kLongFadeMs = 20000;

class DBusBackendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3";
    ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
    // The LED starts dark, so a level of 0 at the end of a UPower test shows that nothing wrote
    // the file behind UPower's back.
    sysfs_.addLed(kLed, "255", 0);
  }

  KbLightClient& client() {
    // Both bus addresses name the private bus, so the client cannot reach the machine's real
    // services and change a real light.
    LightEnvironment environment{sysfs_.root(), bus_.address(), bus_.address()};
    // The opener captures the environment by value because the client keeps it after this function
    // has returned.
    client_ = std::make_unique<KbLightClient>(
        [environment] { return openKeyboardLight(environment); }, messages_);
    client_->setLog([this](const std::string& line) { logged_.push_back(line); });
    return *client_;
  }

  // UPower with a keyboard light of `maxBrightness` levels that records what it is set to.
  DBusMockService& startUPower(int maxBrightness) {
    // The braces become the template's JSON parameters, such as {"max_brightness": 3} for a light
    // with levels 0 to 3.
    upower_ = std::make_unique<DBusMockService>(
        bus_, kUPower,
        std::vector<std::string>{"--template", LUMIWAND_UPOWER_MOCK, "-p",
                                 "{\"max_brightness\": " + std::to_string(maxBrightness) + "}"});
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(upower_->isRunning()) << "the UPower mock did not start";
    return *upower_;
  }
  int upowerLevel() {
    // An empty reply gives -1, which satisfies none of the waits on this level, so it can't pass
    // for a real one.
    const QVariantList reply = upower_->call(kKbdPath, kKbdInterface, "GetBrightness");
    return reply.isEmpty() ? -1 : reply.front().toInt();
  }
  QStringList upowerWrites() {
    return testing::asStringList(upower_->call(kKbdPath, kUPowerControl, "Writes"));
  }

  // logind with one session whose SetBrightness writes the LED's file, as logind would.
  DBusMockService& startLogind(const QString& sessionId) {
    logind_ =
        std::make_unique<DBusMockService>(bus_, kLogind, std::vector<std::string>{"-t", "logind"});
    EXPECT_TRUE(logind_->isRunning()) << "the logind mock did not start";
    // The user id is sent as quint32 because D-Bus tells signed from unsigned: a plain int would
    // not match the unsigned argument.
    logind_->control(kManagerPath, "AddSession",
                     {sessionId, QStringLiteral("seat0"), QVariant::fromValue<quint32>(1000),
                      QStringLiteral("user"), true});
    // Comes after AddSession, since the method is added to the session's object, which has to
    // exist by then.
    setSessionBrightnessCode(sessionId, QString());
    return *logind_;
  }
  // Replaces what the session's SetBrightness does before it records and writes.
  void setSessionBrightnessCode(const QString& sessionId, const QString& before) {
    const QString path = sessionPath(sessionId);
    // Only %1 is filled in here; the %d stays for Python, which formats the third argument, the
    // level.
    const QString write = QStringLiteral("open('%1', 'w').write('%d\\n' % args[2])")
                              .arg(QString::fromStdString(sysfs_.brightnessFile(kLed).string()));
    // The order matters: when the given code raises an error, the call is neither recorded nor
    // written to the file, and when it sleeps, both happen late.
    const QString code = (before.isEmpty() ? QString() : before + "; ") +
                         testing::recordCode("writes", "'%s %s %d' % (args[0], args[1], args[2])") +
                         "; " + write;
    logind_->addMethod(path, kSessionInterface, "SetBrightness", "ssu", "", code);
    logind_->addMethod(path, kRecorder, "Writes", "", "as", testing::recordedCode("writes"));
  }
  QStringList sessionWrites(const QString& sessionId) {
    return testing::asStringList(logind_->call(sessionPath(sessionId), kRecorder, "Writes"));
  }
  // The id "auto" gives the path logind itself offers for the caller's own session; with another
  // id, such as "c2", the client has to look the session up.
  static QString sessionPath(const QString& sessionId) {
    return "/org/freedesktop/login1/session/" + sessionId;
  }

  // Members are destroyed in reverse order: the client goes first, while the services, the bus,
  // the LED and the logs it uses still exist.
  PrivateBus bus_;
  TempSysfs sysfs_;
  // Kept apart from logged_: refusals and vanished services show up here, while a service that is
  // merely slow must leave this empty.
  testing::RecordingLogSink messages_;
  std::vector<std::string> logged_;  // the light's lines for the system log
  std::unique_ptr<DBusMockService> upower_;
  std::unique_ptr<DBusMockService> logind_;
  std::unique_ptr<KbLightClient> client_;
};

// Both services are on offer, and the empty session record and the dark LED prove that only UPower
// was used.
TEST_F(DBusBackendsTest, UPowerComesFirstAndMapsLevelsBothWays) {
  startUPower(255);
  startLogind("auto");
  KbLightClient& light = client();
  // 4079 * 255 / 4095 is just over 254, and 254 goes back as 4078.9, rounded to 4079. Below, 2048
  // becomes 127.5, set as 128, which reads back as 2056: the answer is the light's level, not the
  // number asked for.
  EXPECT_EQ(light.set(4079, 0), 1);
  EXPECT_EQ(light.backendName(), "upower KbdBacklight");
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 254; }));
  EXPECT_TRUE(eventually([&] { return light.get() == 4079; }));
  EXPECT_EQ(light.set(2048, -1), 1);
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 128; }));
  EXPECT_TRUE(eventually([&] { return light.get() == 2056; }));
  EXPECT_EQ(sysfs_.brightness(kLed), 0);
  EXPECT_THAT(sessionWrites("auto"), IsEmpty());
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(DBusBackendsTest, UPowerFadeRisesStepByStepToItsTarget) {
  startUPower(255);
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 300), 1);
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 255; }));
  // Read once the target is reached, so the record holds the whole fade. At least two writes rule
  // out a single jump.
  const QStringList writes = upowerWrites();
  // 300 ms at no more than 60 steps a second: 19 writes at most, each higher than the last.
  EXPECT_GE(writes.size(), 2);
  EXPECT_LE(writes.size(), 19);
  for (qsizetype i = 1; i < writes.size(); ++i) {
    EXPECT_GT(writes[i].toInt(), writes[i - 1].toInt()) << writes.join(' ').toStdString();
  }
}

TEST_F(DBusBackendsTest, UPowerFewLevelsMeansFewWrites) {
  startUPower(3);
  KbLightClient& light = client();
  // At 60 steps a second, 500 ms has room for about 30 writes, but only a change of level is sent,
  // which leaves three.
  EXPECT_EQ(light.set(4095, 500), 1);
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 3; }));
  EXPECT_THAT(upowerWrites(), ElementsAre("1", "2", "3"));
}

TEST_F(DBusBackendsTest, UPowerSetCutsARunningFadeShort) {
  startUPower(255);
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  // Level 2 shows that the fade is really running before it is cut.
  EXPECT_TRUE(eventually([&] { return upowerLevel() >= 2; }));
  EXPECT_EQ(light.set(0, 0), 1);
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 0; }));
  const qsizetype writesAfterCut = upowerWrites().size();
  // Spread evenly, 255 levels over 20 s are about 78 ms apart, so a fade that had survived would
  // add three or so writes in this pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(upowerWrites().size(), writesAfterCut);
}

TEST_F(DBusBackendsTest, UPowerTooSlowToAnswerIsBusyAndLoggedOnce) {
  startUPower(255);
  KbLightClient& light = client();
  // The back-end is chosen while UPower still answers; only then are its methods made to stall.
  ASSERT_EQ(light.init(), 1);
  // Leaves a 'get' in the record before it sleeps, so that the asks can be counted. The stalled
  // SetBrightness records nothing.
  upower_->addMethod(kKbdPath, kKbdInterface, "GetBrightness", "", "i",
                     testing::recordCode("writes", "'get'") + "; " + kStall + "; ret = 1");
  upower_->addMethod(kKbdPath, kKbdInterface, "SetBrightness", "i", "", kStall);
  EXPECT_EQ(light.get(), 0);
  int ticks = 0;
  EXPECT_TRUE(eventually([&] {
    ++ticks;
    // Slowness must never be reported as the failure -1, however many requests go by.
    EXPECT_NE(light.set(0, 500), -1);
    return !logged_.empty();
  }));
  EXPECT_THAT(logged_, ElementsAre(StartsWith("Keyboard light (upower KbdBacklight) stopped")));
  // Backing off, the app asked the silent service far less often than it ticked.
  EXPECT_LT(upowerWrites().size() * 4, ticks);
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(DBusBackendsTest, UPowerRefusalIsAFailureAndTheNextRequestTriesAgain) {
  startUPower(255);
  KbLightClient& light = client();
  ASSERT_EQ(light.init(), 1);
  upower_->addMethod(kKbdPath, kKbdInterface, "SetBrightness", "i", "",
                     "raise dbus.exceptions.DBusException('no light today', "
                     "name='org.freedesktop.UPower.GeneralError')");
  // Polled because the refusal may only be known after a request has returned, and then shows in
  // the result of a later one.
  EXPECT_TRUE(eventually([&] { return light.set(4095, 0) == -1; }));
  // Only the start is compared, since repeated attempts can add further lines.
  EXPECT_THAT(messages_.str(), StartsWith("I/O Kit error: Input/output error (5): SetBrightness: "
                                          "org.freedesktop.UPower.GeneralError: no light today\n"));
  // Puts back a method that works by setting the attribute from which the mock's GetBrightness
  // answers.
  upower_->addMethod(kKbdPath, kKbdInterface, "SetBrightness", "i", "", "self.level = args[0]");
  light.set(4095, 0);
  EXPECT_TRUE(eventually([&] { return upowerLevel() == 255; }));
}

TEST_F(DBusBackendsTest, UPowerThatGoesAwayMakesRequestsFail) {
  startUPower(255);
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  // Ends the service in the middle of the fade. The client must then fail and not turn to the
  // LED's file, hence the check for 0 at the end.
  upower_->stop();
  EXPECT_TRUE(eventually([&] { return light.get() == -1; }));
  EXPECT_TRUE(eventually([&] { return light.set(0, 500) == -1; }));
  EXPECT_THAT(messages_.str(), StartsWith("I/O Kit error: No such device (19): "));
  EXPECT_EQ(sysfs_.brightness(kLed), 0);
}

TEST_F(DBusBackendsTest, LogindSetsTheLedForTheCallersOwnSession) {
  startLogind("auto");
  // A second keyboard LED, with only two levels, which has to be passed over; the back-end's name
  // shows which was taken.
  sysfs_.addLed("zz::kbd_backlight", "2");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 0), 1);
  EXPECT_EQ(light.backendName(), std::string("logind ") + kLed);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == 255; }));
  EXPECT_TRUE(eventually([&] { return light.get() == 4095; }));
  // The first write only asked whether logind would set the LED: it kept its level.
  EXPECT_THAT(sessionWrites("auto"),
              ElementsAre("leds smc::kbd_backlight 0", "leds smc::kbd_backlight 255"));
  EXPECT_EQ(light.set(0, 200), 1);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == 0; }));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(DBusBackendsTest, LogindFindsTheSessionByProcessWithoutAnOwnSessionPath) {
  startLogind("c2");
  // There is no session "auto" here, so the client has to ask by process id. The mock keeps each
  // id it is asked for, and the record must hold this process's id exactly once.
  logind_->addMethod(kManagerPath, kManagerInterface, "GetSessionByPID", "u", "o",
                     testing::recordCode("pids", "str(args[0])") +
                         "; ret = dbus.ObjectPath('/org/freedesktop/login1/session/c2')");
  logind_->addMethod(kManagerPath, kRecorder, "Pids", "", "as", testing::recordedCode("pids"));
  KbLightClient& light = client();
  EXPECT_EQ(light.set(2048, 0), 1);
  EXPECT_EQ(light.backendName(), std::string("logind ") + kLed);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == 128; }));
  EXPECT_THAT(testing::asStringList(logind_->call(kManagerPath, kRecorder, "Pids")),
              ElementsAre(QString::number(::getpid())));
  EXPECT_THAT(sessionWrites("c2"),
              ElementsAre("leds smc::kbd_backlight 0", "leds smc::kbd_backlight 128"));
}

TEST_F(DBusBackendsTest, LogindTooSlowToAnswerIsBusy) {
  startLogind("auto");
  KbLightClient& light = client();
  ASSERT_EQ(light.init(), 1);
  // The sleep comes before the record and the write, so the client gives up waiting before the LED
  // changes.
  setSessionBrightnessCode("auto", kStall);
  EXPECT_TRUE(eventually([&] { return light.set(4095, 0) == 0; }));
  EXPECT_TRUE(eventually([&] {
    light.set(4095, 0);
    return !logged_.empty();
  }));
  EXPECT_THAT(logged_,
              ElementsAre(StartsWith("Keyboard light (logind smc::kbd_backlight) stopped")));
  EXPECT_THAT(messages_.str(), IsEmpty());
}

TEST_F(DBusBackendsTest, LogindThatRefusesLeavesTheDirectWrite) {
  startLogind("auto");
  // The refusal meets the client's trial write while it is still choosing, so it moves on to the
  // file and the first request succeeds. The mock raises before its own write, so the 255 can't
  // come from logind.
  setSessionBrightnessCode("auto",
                           "raise dbus.exceptions.DBusException('not yours', "
                           "name='org.freedesktop.DBus.Error.AccessDenied')");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 0), 1);
  EXPECT_EQ(light.backendName(), std::string("sysfs ") + kLed);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == 255; }));
}

TEST_F(DBusBackendsTest, WithoutEitherServiceTheLedIsWrittenDirectly) {
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 0), 1);
  EXPECT_EQ(light.backendName(), std::string("sysfs ") + kLed);
  EXPECT_TRUE(eventually([&] { return sysfs_.brightness(kLed) == 255; }));
}

TEST_F(DBusBackendsTest, UPowerGetsItsStartLevelBackAtClose) {
  startUPower(255);
  // Set before the client exists, so that 100 is the level it finds and has to restore.
  upower_->call(kKbdPath, kKbdInterface, "SetBrightness", {100});
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, kLongFadeMs), 1);
  EXPECT_TRUE(eventually([&] { return upowerLevel() > 100; }));
  light.close(std::chrono::milliseconds(1500));
  // Checked without polling: close() must have put the level back by the time it returns.
  EXPECT_EQ(upowerLevel(), 100);
}

TEST_F(DBusBackendsTest, WithoutAnyLightThereIsNone) {
  // Takes away the LED that SetUp added; logind runs but has nothing to set. Two requests leave
  // the message only once.
  sysfs_.removeLed(kLed);
  startLogind("auto");
  KbLightClient& light = client();
  EXPECT_EQ(light.set(4095, 0), 0);
  EXPECT_EQ(light.get(), 0);
  EXPECT_EQ(messages_.str(), "failed to find ambient light sensor (0)\n");
}

}  // namespace
}  // namespace lumiwand

// Qt's D-Bus module wants an application object; the tests make one and run no event loop.
int main(int argc, char** argv) {
  // Made before the first test connects to a bus, and it lives on main's stack until the last one
  // has ended.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
