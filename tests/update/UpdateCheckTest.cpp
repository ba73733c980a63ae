/*
 * Drives the update check against a fake desktop that supplies the version list, answers the
 * alerts and records every effect. A test sets the installed version, the list and the alert
 * answers, calls check(), and then reads the desktop's journal, alerts, notices and log lines.
 * Tables cover the three alert sentences, lists without a usable entry, a missing bundle identity
 * and the download addresses that may be opened. The answers have to be set before check(),
 * because the fake replies during the call unless downloads are held.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fakes/FakeDesktop.h"
#include "update/UpdateCheck.h"

namespace lumiwand {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Ends right after the equals sign, because the escaped version is appended with nothing in
// between.
constexpr const char* kBase = "https://lumiwand.example/apps/version.php?current=";
constexpr const char* kId = "example.lumiwand.Lumiwand";
constexpr const char* kDownloadPage = "https://lumiwand.example/download/";

PlistValue text(std::string s) { return PlistValue{std::move(s)}; }
PlistValue dict(PlistDict d) { return PlistValue{std::move(d)}; }

// Without a url the key is left out altogether. An empty url text is a different case: the key
// exists, and the address is refused only when it is to be opened.
PlistValue entry(const std::string& version, std::optional<std::string> url = std::nullopt) {
  PlistDict fields{{"version", text(version)}};
  if (url) fields.emplace("url", text(*url));
  return dict(std::move(fields));
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The service answers this list, whatever the address.
  void serve(PlistValue list) {
    // The lambda keeps its own copy, as the parameter is gone when serve returns, and gives out a
    // new copy on each call, so one serve is enough for several checks.
    desktop.plistSource = [list](const std::string&) { return std::optional<PlistValue>(list); };
  }
  void serveOwnEntry(const std::string& version, std::optional<std::string> url = std::nullopt) {
    serve(dict({{kId, entry(version, std::move(url))}}));
  }
  // What the user's checkForUpdates: does: a fresh copy of the base address, then the check.
  void check() {
    // start appends to the string it is given, so a second check without this reset would send the
    // version twice.
    versionURL = kBase;
    updates.start(versionURL);
  }
  // Joins the version on unescaped, so it matches only versions made of characters that need no
  // escaping. Tests with spaces or ampersands spell out the expected address instead.
  std::string query() const { return std::string(kBase) + desktop.bundleVersion_; }
  // The three lines of the outcome's log entry.
  std::vector<std::string> idLines(const std::string& latest) const {
    return {"ID: " + desktop.bundleIdentifier_, "Latest: " + latest,
            "Yours: " + desktop.bundleVersion_};
  }
  // The journal: the given effects, then the outcome's log entry.
  std::vector<std::string> thenLogged(std::vector<std::string> effects,
                                      const std::string& latest) const {
    // The journal marks log lines with "log ". With 2.0 installed, thenLogged({"beep"}, "1.5")
    // gives "beep", "log ID: example.lumiwand.Lumiwand", "log Latest: 1.5", "log Yours: 2.0".
    for (const std::string& line : idLines(latest)) effects.push_back("log " + line);
    return effects;
  }
  // The shared picture of a failed check. It also fits an empty installed version, because query()
  // is then the bare base address.
  void expectNoVersionInfo() {
    EXPECT_THAT(desktop.logLines(),
                ElementsAre("Couldn't access version info", "versionURL: " + query()));
    EXPECT_THAT(desktop.alerts, IsEmpty());
    EXPECT_THAT(desktop.openedUrls, IsEmpty());
    EXPECT_THAT(desktop.journalMatching("beep"), IsEmpty());
  }

  // Declared before updates, which is constructed from it; members are initialised in the order of
  // declaration.
  testing::FakeDesktop desktop;
  // One checker serves all checks of a test, so whatever a failed check leaves behind, such as its
  // timer, is still there when the next begins.
  UpdateCheck updates{desktop};
  std::string versionURL;
};

// 1.0B1 and 1.0b1 differ only in case and count as the same version. The alert shows the service's
// spelling, and no download is offered although the list has a url.
TEST_F(UpdateCheckTest, LatestVersionSaysHoorayWithoutBeeping) {
  desktop.bundleVersion_ = "1.0B1";
  serveOwnEntry("1.0b1", kDownloadPage);
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].messageText, "Version Info");
  EXPECT_EQ(desktop.alerts[0].informativeText, "You have the latest version available (1.0b1)");
  EXPECT_EQ(desktop.alerts[0].defaultButton, "Hooray!");
  EXPECT_EQ(desktop.alerts[0].alternateButton, "");
  // Comparing the whole journal also proves what is absent: neither a beep nor an opened page fits
  // between the alert and the log lines.
  EXPECT_THAT(desktop.journal(),
              ElementsAreArray(
                  thenLogged({"download " + query(),
                              "alert Version Info: You have the latest version available (1.0b1)"},
                             "1.0b1")));
}

// The alert has a single button, yet the fake answers with the alternate one. With equal versions
// the answer must lead neither to the page nor to a beep.
TEST_F(UpdateCheckTest, HoorayIgnoresWhateverTheAlertAnswers) {
  desktop.bundleVersion_ = "1.0";
  serveOwnEntry("1.0", kDownloadPage);
  desktop.alertAnswers = {kAlertAlternate};
  check();

  EXPECT_THAT(desktop.openedUrls, IsEmpty());
  EXPECT_THAT(desktop.journalMatching("beep"), IsEmpty());
}

// Tells numeric from textual comparison. As numbers, 10 is above 9, so 1.10 is newer; as text,
// "1.10" sorts before "1.9" and the installed version would pass for the newer one.
TEST_F(UpdateCheckTest, OlderVersionDownloadOpensThePageThenLogs) {
  desktop.bundleVersion_ = "1.9";
  serveOwnEntry("1.10", kDownloadPage);
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].defaultButton, "Ignore");
  EXPECT_EQ(desktop.alerts[0].alternateButton, "Download");
  EXPECT_THAT(desktop.journal(),
              ElementsAreArray(thenLogged(
                  {"download " + query(),
                   "alert Version Info: A newer version of this application is available (1.10)",
                   std::string("open ") + kDownloadPage},
                  "1.10")));
}

// An installed version ahead of the public one gets its own sentence but the same two choices. The
// default button, Ignore, is what causes the beep, which comes before the log entry.
TEST_F(UpdateCheckTest, NewerVersionIgnoreBeepsAndOpensNothing) {
  desktop.bundleVersion_ = "2.0";
  serveOwnEntry("1.5", kDownloadPage);
  desktop.alertAnswers = {kAlertDefault};
  check();

  EXPECT_THAT(desktop.journal(),
              ElementsAreArray(thenLogged({"download " + query(),
                                           "alert Version Info: You are running 2.0.\nThe latest "
                                           "public release is 1.5.",
                                           "beep"},
                                          "1.5")));
}

// Same versions as in the test above, with only the answer changed: the page opens in place of the
// beep, even though the release on offer is older.
TEST_F(UpdateCheckTest, NewerVersionDownloadOpensThePage) {
  desktop.bundleVersion_ = "2.0";
  serveOwnEntry("1.5", kDownloadPage);
  desktop.alertAnswers = {kAlertAlternate};
  check();

  EXPECT_THAT(desktop.openedUrls, ElementsAre(kDownloadPage));
  EXPECT_THAT(desktop.journalMatching("beep"), IsEmpty());
}

TEST_F(UpdateCheckTest, WithoutUrlNoDownloadIsOfferedOrOpened) {
  desktop.bundleVersion_ = "1.0";
  serveOwnEntry("1.1");
  // Even an alternate answer (a desktop that showed the empty button anyway) opens nothing.
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].alternateButton, "");
  EXPECT_THAT(desktop.openedUrls, IsEmpty());
  // With no address to open, the alternate answer is handled like Ignore, hence one beep.
  EXPECT_THAT(desktop.journalMatching("beep"), ElementsAre("beep"));
  EXPECT_THAT(desktop.logLines(), ElementsAreArray(idLines("1.1")));
}

// Each wrong pick would show. The 9.0 entry would change the number in the alert and open another
// page, and 0.1 would bring the "You are running" sentence.
TEST_F(UpdateCheckTest, OnlyTheOwnEntryOfAListOfManyCounts) {
  desktop.bundleVersion_ = "1.0";
  serve(dict({{"example.other.Aaa", entry("9.0", "https://other.example/")},
              {kId, entry("1.2", kDownloadPage)},
              {"example.other.Zzz", entry("0.1")}}));
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].informativeText,
            "A newer version of this application is available (1.2)");
  EXPECT_THAT(desktop.openedUrls, ElementsAre(kDownloadPage));
}

// The version is full of printf-style directives, which a formatting call would replace or try to
// fill from arguments that do not exist. They must reach the alert and the log letter for letter.
// Such a text compares as older than 1.0, which is why the "You are running" sentence is expected.
TEST_F(UpdateCheckTest, TextsFromTheServiceAreNeverFormats) {
  desktop.bundleVersion_ = "1.0";
  serveOwnEntry("%@%s%n\n%d", kDownloadPage);
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].informativeText,
            "You are running 1.0.\nThe latest public release is %@%s%n\n%d.");
  // logLines() still holds the raw line break; the \x0a form appears only in the written output
  // checked below.
  EXPECT_THAT(desktop.logLines(), ElementsAreArray(idLines("%@%s%n\n%d")));
  // The line break from the service stays inside its line: it cannot start a line of its own.
  EXPECT_THAT(desktop.written(), ::testing::Contains("syslog: Latest: %@%s%n\\x0a%d"));
}

TEST_F(UpdateCheckTest, ServiceDownLogsTheQueryAddressAndShowsNoAlert) {
  check();  // the fake's download answers "no list" unless told otherwise
  EXPECT_THAT(desktop.downloadedUrls, ElementsAre(query()));
  expectNoVersionInfo();
}

TEST_F(UpdateCheckTest, TheDesktopHearsWhileACheckRunsUntilItsAlertIsAnswered) {
  // Leaves the download unanswered, so check() returns with the check still under way. Otherwise
  // the running state would have come and gone before the test could look.
  desktop.holdDownloads = true;
  serveOwnEntry("1.1");
  check();
  EXPECT_TRUE(desktop.updateCheckRunning);
  // Releases the held download. The alert is shown and answered within this call, so the running
  // flag is already down afterwards.
  desktop.answerDownloads();
  ASSERT_EQ(desktop.alerts.size(), 1U);
  EXPECT_FALSE(desktop.updateCheckRunning);
}

// The check is over as soon as it fails, while its notice stays until the timer fires. No timer
// may be left after that, which shows it does not repeat.
TEST_F(UpdateCheckTest, AFailedCheckSaysSoForAFewSecondsOnly) {
  check();
  EXPECT_EQ(desktop.notice(Notice::kUpdate), kUnreachableNotice);
  EXPECT_FALSE(desktop.updateCheckRunning);
  desktop.fireTimers(kUnreachableNoticeTime);
  EXPECT_EQ(desktop.notice(Notice::kUpdate), "");
  EXPECT_EQ(desktop.liveTimerCount(), 0);
  // A second failure says it again, for as long.
  check();
  EXPECT_EQ(desktop.notice(Notice::kUpdate), kUnreachableNotice);
  desktop.fireTimers(kUnreachableNoticeTime);
  EXPECT_EQ(desktop.notice(Notice::kUpdate), "");
}

// The first check fails and leaves a timer waiting to clear its notice. The second is held open,
// so its own notice is up when that timer's time comes; an unguarded timer would wipe the text of
// a check still running.
TEST_F(UpdateCheckTest, ANewCheckKeepsTheFailedOnesTimerFromClearingIt) {
  check();
  desktop.holdDownloads = true;
  check();
  EXPECT_EQ(desktop.notice(Notice::kUpdate), kCheckingNotice);
  desktop.fireTimers(kUnreachableNoticeTime);
  EXPECT_EQ(desktop.notice(Notice::kUpdate), kCheckingNotice);
}

struct VersionsCase {
  const char* label;
  const char* latest;
  const char* informative;  // the prescribed sentence, whole
};

void PrintTo(const VersionsCase& c, std::ostream* os) { *os << c.label; }

class AlertVersionsTest : public UpdateCheckTest,
                          public ::testing::WithParamInterface<VersionsCase> {};

// The installed version is not set here, so the expected 1.0 rests on the fake desktop's default.
// Changing that default would break this table.
TEST_P(AlertVersionsTest, NamesTheInstalledAndTheNewestBesideThePrescribedText) {
  serveOwnEntry(GetParam().latest, kDownloadPage);
  check();
  ASSERT_EQ(desktop.alerts.size(), 1U);
  EXPECT_EQ(desktop.alerts[0].messageText, "Version Info");
  EXPECT_EQ(desktop.alerts[0].informativeText, GetParam().informative);
  EXPECT_EQ(desktop.alerts[0].detailText,
            std::string("Installed version: 1.0\nNewest version: ") + GetParam().latest);
}

// One row for each side of the installed 1.0: equal, above and below.
INSTANTIATE_TEST_SUITE_P(
    Table, AlertVersionsTest,
    ::testing::Values(
        VersionsCase{"Latest", "1.0", "You have the latest version available (1.0)"},
        VersionsCase{"Older", "1.1", "A newer version of this application is available (1.1)"},
        VersionsCase{"Newer", "0.9", "You are running 1.0.\nThe latest public release is 0.9."}),
    [](const auto& tested) { return std::string(tested.param.label); });

// A list that arrives intact but gives this application no usable version.
struct UnusableListCase {
  const char* label;
  PlistValue list;
};

void PrintTo(const UnusableListCase& c, std::ostream* os) { *os << c.label; }

class UnusableListTest : public UpdateCheckTest,
                         public ::testing::WithParamInterface<UnusableListCase> {};

TEST_P(UnusableListTest, EndsInTheTwoLogLines) {
  serve(GetParam().list);
  check();
  expectNoVersionInfo();
}

// The rows fail at successive steps of the lookup: no entry of that name, an entry that is no
// dictionary, no version in it, and then a version that is a number, an array or data instead of
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableListTest,
    ::testing::Values(
        UnusableListCase{"OtherApplicationsOnly", dict({{"example.other.App", entry("2.0")}})},
        UnusableListCase{"EmptyList", dict({})},
        UnusableListCase{"EntryIsText", dict({{kId, text("2.0")}})},
        UnusableListCase{"VersionMissing", dict({{kId, dict({{"url", text(kDownloadPage)}})}})},
        UnusableListCase{"VersionIsANumber",
                         dict({{kId, dict({{"version", PlistValue{std::int64_t{2}}}})}})},
        UnusableListCase{"VersionIsAnArray",
                         dict({{kId, dict({{"version", PlistValue{PlistArray{text("2")}}}})}})},
        UnusableListCase{"VersionIsData",
                         dict({{kId, dict({{"version", PlistValue{PlistData{'2'}}}})}})}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The two fields differ in weight. A version of the wrong type ends the check, while a url of the
// wrong type only removes the Download button, so the alert still appears.
TEST_F(UpdateCheckTest, UrlOfTheWrongTypeCountsAsNoUrl) {
  desktop.bundleVersion_ = "1.0";
  serve(dict({{kId, dict({{"version", text("1.1")}, {"url", PlistValue{std::int64_t{7}}}})}}));
  desktop.alertAnswers = {kAlertAlternate};
  check();

  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_EQ(desktop.alerts[0].alternateButton, "");
  EXPECT_THAT(desktop.openedUrls, IsEmpty());
}

struct IdentityCase {
  const char* label;
  const char* bundleId;
  const char* version;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.label; }

class MissingIdentityTest : public UpdateCheckTest,
                            public ::testing::WithParamInterface<IdentityCase> {};

// Without an identifier or a version there is nothing to ask about, so no download starts, yet the
// address is still completed for the log. With only the identifier missing it ends in
// "current=1.0"; with the version missing it stays the bare base.
TEST_P(MissingIdentityTest, AsksNothingAndEndsInTheTwoLogLines) {
  desktop.bundleIdentifier_ = GetParam().bundleId;
  desktop.bundleVersion_ = GetParam().version;
  // A list that would even hold an entry under the empty name.
  serve(dict({{"", entry("1.0")}, {kId, entry("1.0")}}));
  check();

  EXPECT_THAT(desktop.downloadedUrls, IsEmpty());
  expectNoVersionInfo();
}

INSTANTIATE_TEST_SUITE_P(Table, MissingIdentityTest,
                         ::testing::Values(IdentityCase{"NoBundleIdentifier", "", "1.0"},
                                           IdentityCase{"NoBundleVersion", kId, ""},
                                           IdentityCase{"Neither", "", ""}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

struct DownloadAddressCase {
  const char* label;
  const char* url;
  bool opened;
};

void PrintTo(const DownloadAddressCase& c, std::ostream* os) { *os << c.label; }

class DownloadAddressTest : public UpdateCheckTest,
                            public ::testing::WithParamInterface<DownloadAddressCase> {};

// The served 2.0 is always newer than 1.0 and Download is always chosen, so the address alone
// decides the result.
TEST_P(DownloadAddressTest, OpensOnlyValidWebAddresses) {
  desktop.bundleVersion_ = "1.0";
  serveOwnEntry("2.0", GetParam().url);
  desktop.alertAnswers = {kAlertAlternate};
  check();

  const std::vector<std::string> logs = desktop.logLines();
  if (GetParam().opened) {
    EXPECT_THAT(desktop.openedUrls, ElementsAre(GetParam().url));
    EXPECT_THAT(logs, ElementsAreArray(idLines("2.0")));
  } else {
    EXPECT_THAT(desktop.openedUrls, IsEmpty());
    // One line says why, then the usual outcome lines.
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_THAT(logs[0], ::testing::StartsWith("Download address not opened"));
    EXPECT_THAT(logs[0], ::testing::EndsWith(GetParam().url));
    // Drops the refusal line, so the remaining three can be compared with the usual entry.
    EXPECT_THAT(std::vector<std::string>(logs.begin() + 1, logs.end()),
                ElementsAreArray(idLines("2.0")));
  }
  // Holds for refused addresses too: the user chose Download, so this is not treated as Ignore,
  // unlike an entry with no url at all.
  EXPECT_THAT(desktop.journalMatching("beep"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadAddressTest,
    ::testing::Values(
        DownloadAddressCase{"Https", "https://lumiwand.example/download/", true},
        DownloadAddressCase{"Http", "http://lumiwand.example/download/", true},
        DownloadAddressCase{"SchemeInCapitals", "HTTPS://lumiwand.example/", true},
        DownloadAddressCase{"LocalFile", "file:///etc/passwd", false},
        DownloadAddressCase{"Script", "javascript:alert(document.cookie)", false},
        DownloadAddressCase{"OtherScheme", "ftp://lumiwand.example/lumiwand.tar", false},
        DownloadAddressCase{"LookalikeScheme", "httpsx://lumiwand.example/", false},
        DownloadAddressCase{"SchemeLaterInText", "/tmp/x?http://lumiwand.example/", false},
        DownloadAddressCase{"NoScheme", "lumiwand.example/download", false},
        DownloadAddressCase{"EmptyText", "", false},
        DownloadAddressCase{"NotAValidUrl", "https://lumiwand.example/a b", false}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Both requests must carry the version once. The final string is checked too, since start edits
// the caller's copy.
TEST_F(UpdateCheckTest, EveryCheckSendsOneCurrentValue) {
  desktop.bundleVersion_ = "1.0";
  serveOwnEntry("1.0");
  check();
  check();

  EXPECT_THAT(desktop.downloadedUrls, ElementsAre(query(), query()));
  EXPECT_EQ(versionURL, query());
}

// The space becomes %20, & becomes %26, = becomes %3D and # becomes %23, so the whole version
// stays one query value. No list is served, so the check fails and its log line can be seen to
// carry the escaped address, not the raw version.
TEST_F(UpdateCheckTest, OwnVersionIsSentEscaped) {
  desktop.bundleVersion_ = "1.0 beta&x=#1";
  check();
  EXPECT_THAT(desktop.downloadedUrls, ElementsAre(std::string(kBase) + "1.0%20beta%26x%3D%231"));
  EXPECT_THAT(desktop.logLines(),
              ElementsAre("Couldn't access version info",
                          std::string("versionURL: ") + kBase + "1.0%20beta%26x%3D%231"));
}

}  // namespace
}  // namespace lumiwand
