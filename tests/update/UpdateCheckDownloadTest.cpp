// The update check with the real Qt download against a loopback version service: whatever the
// service does, the check ends in the alert or in the two log lines, within the download's
// bounds, and nothing crashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "platform/qt/PropertyListDownload.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/support/DownloadWait.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtTestApplication.h"
#include "update/UpdateCheck.h"

namespace lumiwand {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::LoopbackHttpServer;

// Registered during static initialisation, so that it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it, hence no delete here.
const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new testing::QtTestApplication<QCoreApplication>);

constexpr const char* kServicePath = "/apps/version.php";
constexpr const char* kDownloadPage = "https://lumiwand.example/download/";

// Well past the download's own 20 s deadline plus scheduling noise on a loaded machine: a
// check that takes this long has ignored its bounds.
constexpr qint64 kGenerousBoundMs = 45'000;
constexpr qint64 kHugeBodyBytes = 1024 * 1024;
constexpr milliseconds kDripInterval{100};

// Wraps the content in a minimal XML property list. The content goes in unescaped, so callers pass
// well-formed markup unless the fault is the point.
QByteArray plist(const QByteArray& rootContent) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + rootContent +
         "</plist>\n";
}

// The key must match the fake desktop's bundle identifier, or the check finds no entry of its own
// and ends as a failure.
QByteArray ownEntry(const QByteArray& fields) {
  return plist("<dict><key>example.lumiwand.Lumiwand</key><dict>" + fields + "</dict></dict>");
}

// Newer than the 1.0 the fixture installs, so any check that accepts this body must raise an
// alert. The fault table relies on that when it sends this body with an error status.
const QByteArray kNewerWithUrl =
    ownEntry("<key>version</key><string>1.1</string><key>url</key><string>" +
             QByteArray(kDownloadPage) + "</string>");

// Only the desktop is faked here; the list travels over HTTP from the loopback server. Each test
// scripts the server first, then runs a check and reads what the desktop recorded.
class UpdateCheckDownloadTest : public ::testing::Test {
 protected:
  UpdateCheckDownloadTest() {
    desktop.bundleVersion_ = "1.0";
    // Waits for the real download and hands back its result, so the outcome is already recorded
    // when the test goes on to its expectations.
    desktop.plistSource = [](const std::string& url) { return testing::waitForPropertyList(url); };
  }

  // One checkForUpdates: from the given base address; answers how long it took.
  qint64 checkFrom(const QString& base) {
    QElapsedTimer clock;
    clock.start();
    // start extends this string in place with the escaped version. Setting it afresh for each
    // check keeps a second one from appending the version twice.
    versionURL = base.toStdString();
    // The checker is a temporary that is gone after this statement, so the check has to be
    // finished by the time start returns. That is also why the clock can be read straight
    // afterwards.
    UpdateCheck(desktop).start(versionURL);
    return clock.elapsed();
  }
  qint64 check() { return checkFrom(serviceBase()); }
  QString serviceBase() const { return server.url(QString(kServicePath) + "?current="); }

  LoopbackHttpServer server;
  testing::FakeDesktop desktop;
  // After a check this holds the address that was asked for, which the failure log line repeats.
  std::string versionURL;
};

TEST_F(UpdateCheckDownloadTest, GoodListShowsTheAlertAndDownloadOpensThePage) {
  server.answer(kServicePath, 200, kNewerWithUrl);
  // Stands for a click on the alert's second button, Download.
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].messageText, "Version Info");
  EXPECT_EQ(desktop.alerts[0].informativeText,
            "A newer version of this application is available (1.1)");
  EXPECT_EQ(desktop.alerts[0].alternateButton, "Download");
  EXPECT_THAT(desktop.openedUrls, ElementsAre(kDownloadPage));
  EXPECT_THAT(desktop.logLines(),
              ElementsAre("ID: example.lumiwand.Lumiwand", "Latest: 1.1", "Yours: 1.0"));
}

// The version holds a space and an ampersand. Unescaped, the ampersand would end the current value
// at "1.0 beta" and start a second key named x.
TEST_F(UpdateCheckDownloadTest, TwoChecksSendTheSameQuery) {
  server.answer(kServicePath, 200, kNewerWithUrl);
  desktop.bundleVersion_ = "1.0 beta&x";
  check();
  check();

  const QString expected = QString(kServicePath) + "?current=1.0%20beta%26x";
  EXPECT_EQ(server.requests(), (QStringList{expected, expected}));
  EXPECT_EQ(desktop.alerts.size(), 2u);
}

// The first path gives nothing but the redirect, so an alert can only come from the list at the
// second path.
TEST_F(UpdateCheckDownloadTest, FollowsARedirectToTheList) {
  server.redirect(kServicePath, server.url("/moved/version.plist"));
  server.answer("/moved/version.plist", 200, kNewerWithUrl);
  check();
  EXPECT_EQ(desktop.alerts.size(), 1u);
}

// The version is valid and newer, so the alert still appears and Download is chosen; only the
// opening is refused. The refused address is named in the first log line, ahead of the usual
// outcome lines.
TEST_F(UpdateCheckDownloadTest, ALocalFileDownloadAddressIsNeverOpened) {
  server.answer(kServicePath, 200,
                ownEntry("<key>version</key><string>1.1</string>"
                         "<key>url</key><string>file:///etc/passwd</string>"));
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_THAT(desktop.openedUrls, IsEmpty());
  // Stops the test here if nothing was logged, since front() on an empty list is undefined.
  ASSERT_FALSE(desktop.logLines().empty());
  EXPECT_THAT(desktop.logLines().front(), ::testing::HasSubstr("file:///etc/passwd"));
}

// One way for the version service to fail; set-up scripts the server and answers the base
// address the check starts from.
struct ServiceFault {
  const char* label;
  std::function<QString(LoopbackHttpServer&, const QString& base)> setUp;
};

void PrintTo(const ServiceFault& fault, std::ostream* os) { *os << fault.label; }

// Takes the server, desktop and timing helpers from the base fixture and adds only the table
// parameter.
class ServiceFaultTest : public UpdateCheckDownloadTest,
                         public ::testing::WithParamInterface<ServiceFault> {};

// All faults must look the same from outside: two log lines, no alert, nothing opened. The elapsed
// time is compared as well, because a check that hangs for long and then fails would otherwise
// pass.
TEST_P(ServiceFaultTest, EndsInTheTwoLogLinesWithoutAnAlert) {
  const QString base = GetParam().setUp(server, serviceBase());
  const qint64 elapsedMs = checkFrom(base);

  EXPECT_THAT(desktop.logLines(),
              ElementsAre("Couldn't access version info", "versionURL: " + versionURL));
  // Even a failed check leaves the full query address behind. The version 1.0 needs no escaping,
  // so it can be appended here as it is.
  EXPECT_EQ(versionURL, base.toStdString() + "1.0");
  EXPECT_THAT(desktop.alerts, IsEmpty());
  EXPECT_THAT(desktop.openedUrls, IsEmpty());
  EXPECT_LT(elapsedMs, kGenerousBoundMs);
}

QString answering(LoopbackHttpServer& server, const QString& base, int status,
                  const QByteArray& body) {
  server.answer(kServicePath, status, body);
  return base;
}

// The last argument turns each label into the test name's suffix, such as /NotFound. GoogleTest
// wants these unique and made of letters, digits and underscores, so a label can hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceFaultTest,
    ::testing::Values(
        ServiceFault{"ServiceDown",
                     [](LoopbackHttpServer&, const QString&) {
                       // Ignores the scripted server and points at a port with no listener. The
                       // address still ends in "current=", as the version is appended directly to
                       // it.
                       return QStringLiteral("http://127.0.0.1:%1/apps/version.php?current=")
                           .arg(LoopbackHttpServer::closedPort());
                     }},
        ServiceFault{"NotFound",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // The body is a perfectly good list, so only the status can make this check
                       // fail. The 500 case works the same way.
                       return answering(s, base, 404, kNewerWithUrl);
                     }},
        ServiceFault{"ServerError",
                     [](LoopbackHttpServer& s, const QString& base) {
                       return answering(s, base, 500, kNewerWithUrl);
                     }},
        ServiceFault{"NeverAnswers",
                     [](LoopbackHttpServer& s, const QString& base) {
                       s.neverAnswer(kServicePath);
                       return base;
                     }},
        ServiceFault{"BodyNeverEnds",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // At one piece every 100 ms, 20 s brings only about 200 of them. The
                       // connection never falls silent for long, so it takes a limit on the total
                       // time to end this download.
                       s.drip(kServicePath, "<", kDripInterval);
                       return base;
                     }},
        ServiceFault{"HugeBodyAnnounced",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // This case and the next differ only in the flag. With the length
                       // announced, the download can be refused early; without it, the excess
                       // shows only as the bytes arrive.
                       s.huge(kServicePath, kHugeBodyBytes, true);
                       return base;
                     }},
        ServiceFault{"HugeBodyUnannounced",
                     [](LoopbackHttpServer& s, const QString& base) {
                       s.huge(kServicePath, kHugeBodyBytes, false);
                       return base;
                     }},
        ServiceFault{"MalformedXml",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // Well formed up to the point where it breaks off inside the version key,
                       // so a reader that kept partial results would already have seen the
                       // application's name.
                       return answering(s, base, 200,
                                        "<?xml version=\"1.0\"?><plist><dict><key>example."
                                        "lumiwand.Lumiwand</key><dict><key>version");
                     }},
        ServiceFault{"BinaryList",
                     [](LoopbackHttpServer& s, const QString& base) {
                       return answering(s, base, 200,
                                        QByteArray("bplist00\xD1\x01\x02\x51\x61\x51\x62", 14));
                     }},
        ServiceFault{"EmptyBody", [](LoopbackHttpServer& s,
                                     const QString& base) { return answering(s, base, 200, ""); }},
        ServiceFault{"RootIsAnArray",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // The text 1.1 is there, but an array has no keys under which the
                       // application could be looked up.
                       return answering(s, base, 200, plist("<array><string>1.1</string></array>"));
                     }},
        ServiceFault{"VersionIsANumber",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // The entry is found, but a number is not turned into the text "2"; a
                       // version of the wrong type makes the entry unusable.
                       return answering(s, base, 200,
                                        ownEntry("<key>version</key><integer>2</integer>"));
                     }},
        ServiceFault{"EntryIsText",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // Here the name matches, but its value is a plain string where a dictionary
                       // of fields is needed.
                       return answering(s, base, 200,
                                        plist("<dict><key>example.lumiwand.Lumiwand</key>"
                                              "<string>1.1</string></dict>"));
                     }},
        ServiceFault{"OtherApplicationsOnly",
                     [](LoopbackHttpServer& s, const QString& base) {
                       // A valid and much newer version under another name: taking the first entry
                       // of the list would wrongly raise an alert for 9.0.
                       return answering(s, base, 200,
                                        plist("<dict><key>example.other.App</key><dict><key>"
                                              "version</key><string>9.0</string></dict></dict>"));
                     }},
        ServiceFault{"RedirectToALocalFile",
                     [](LoopbackHttpServer& s, const QString& base) {
                       s.redirect(kServicePath, "file:///etc/passwd");
                       return base;
                     }}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace lumiwand
