#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTimer>

#include "platform/qt/PropertyListDownload.h"
#include "tests/support/DownloadWait.h"
#include "tests/support/EndlessHttpServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

using lumiwand::testing::LoopbackHttpServer;
using lumiwand::testing::waitForPropertyList;
using std::chrono::milliseconds;

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QCoreApplication>);

const QByteArray kVersionList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>version</key><string>1.1</string>"
    "<key>url</key><string>https://lumiwand.example/download</string></dict></plist>\n";

// Well above the 20 s deadline plus scheduling noise on a loaded machine; a call that takes
// this long has ignored its bounds.
constexpr qint64 kGenerousBoundMs = 40'000;

class PropertyListDownloadTest : public ::testing::Test {
 protected:
  std::optional<PlistValue> fetch(const QString& path, const DownloadLimits& limits = {}) {
    return waitForPropertyList(server.url(path).toStdString(), limits);
  }
  LoopbackHttpServer server;
};

TEST_F(PropertyListDownloadTest, ReadsAGoodList) {
  server.answer("/apps/version.php", 200, kVersionList);
  const auto list = fetch("/apps/version.php?current=1.0");
  ASSERT_TRUE(list.has_value());
  ASSERT_NE(list->find("version"), nullptr);
  EXPECT_EQ(*list->find("version")->asString(), "1.1");
  EXPECT_EQ(server.requests(), QStringList{"/apps/version.php?current=1.0"});
}

TEST_F(PropertyListDownloadTest, FollowsRedirectsWithinTheLimit) {
  server.answer("/list", 200, kVersionList);
  server.redirect("/r1", "/r2", 301);
  server.redirect("/r2", server.url("/r3"), 302);
  server.redirect("/r3", "/list", 307);
  EXPECT_TRUE(fetch("/r1").has_value());
  EXPECT_EQ(server.requests().join(' ').toStdString(), "/r1 /r2 /r3 /list");
}

TEST_F(PropertyListDownloadTest, GivesUpOnARedirectLoop) {
  server.redirect("/loop", "/loop");
  EXPECT_FALSE(fetch("/loop").has_value());
  EXPECT_EQ(server.hits("/loop"), DownloadLimits{}.maxRedirects + 1);
}

// A chain of `redirects` hops ending in the list.
class RedirectChainTest : public PropertyListDownloadTest {
 protected:
  void makeChain(int redirects) {
    for (int i = 0; i < redirects; ++i) {
      server.redirect(QStringLiteral("/hop%1").arg(i), QStringLiteral("/hop%1").arg(i + 1));
    }
    server.answer(QStringLiteral("/hop%1").arg(redirects), 200, kVersionList);
  }
};

TEST_F(RedirectChainTest, FollowsExactlyTheLimit) {
  makeChain(DownloadLimits{}.maxRedirects);
  EXPECT_TRUE(fetch("/hop0").has_value()) << server.requests().join(" ").toStdString();
}

TEST_F(RedirectChainTest, StopsOneHopPastTheLimit) {
  const int hops = DownloadLimits{}.maxRedirects + 1;
  makeChain(hops);
  EXPECT_FALSE(fetch("/hop0").has_value());
  EXPECT_EQ(server.hits(QStringLiteral("/hop%1").arg(hops)), 0);
}

TEST_F(PropertyListDownloadTest, RefusesARedirectToAnotherScheme) {
  server.redirect("/file", "file:///etc/passwd");
  EXPECT_FALSE(fetch("/file").has_value());
}

struct FailureCase {
  const char* name;
  int status;
  QByteArray body;
};

class DownloadFailureTest : public PropertyListDownloadTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, AnswersNoList) {
  server.answer("/list", GetParam().status, GetParam().body);
  EXPECT_FALSE(fetch("/list").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DownloadFailureTest,
    ::testing::Values(FailureCase{"NotFoundWithAList", 404, kVersionList},
                      FailureCase{"ServerErrorWithAList", 500, kVersionList},
                      FailureCase{"OkButHtml", 200, "<html><body>hello</body></html>"},
                      FailureCase{"OkButEmpty", 200, ""},
                      FailureCase{"OkButBinaryList", 200, "bplist00\xD1\x01\x02"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(PropertyListDownloadTest, AnswersNoListWhenTheConnectionIsRefused) {
  const auto url = QStringLiteral("http://127.0.0.1:%1/list").arg(LoopbackHttpServer::closedPort());
  EXPECT_FALSE(waitForPropertyList(url.toStdString()).has_value());
}

TEST_F(PropertyListDownloadTest, AnswersNoListForABodyOverTheCap) {
  server.huge("/announced", 1024 * 1024, true);
  server.huge("/unannounced", 1024 * 1024, false);
  server.huge("/just-over", DownloadLimits{}.maxBodyBytes + 1, false);
  EXPECT_FALSE(fetch("/announced").has_value());
  EXPECT_FALSE(fetch("/unannounced").has_value());
  EXPECT_FALSE(fetch("/just-over").has_value());
}

// The proxy Qt's network access would take is still taken: a plain address goes to an HTTP
// proxy whole, and an https address is never sent in the clear, to a proxy or elsewhere.
TEST_F(PropertyListDownloadTest, AsksTheApplicationsHttpProxy) {
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
  server.answer("http://lumiwand.invalid/apps/version.php?current=1.0", 200, kVersionList);
  const auto list = waitForPropertyList("http://lumiwand.invalid/apps/version.php?current=1.0");
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  EXPECT_TRUE(list.has_value());
  EXPECT_EQ(server.requests(), QStringList{"http://lumiwand.invalid/apps/version.php?current=1.0"});
}

TEST_F(PropertyListDownloadTest, RefusesAServerThatSpeaksNoTls) {
  server.answer("/list", 200, kVersionList);
  QString url = server.url("/list");
  url.replace(QStringLiteral("http:"), QStringLiteral("https:"));
  // The server waits for a request that never comes: the silence ends it.
  EXPECT_FALSE(
      waitForPropertyList(url.toStdString(), {.transferTimeout = milliseconds(1'000)}).has_value());
  EXPECT_TRUE(server.requests().isEmpty()) << "the request went out in the clear";
}

TEST_F(PropertyListDownloadTest, RefusesAddressesThatAreNotWebAddresses) {
  for (const char* url : {"", "not a url", "file:///etc/hostname", "ftp://127.0.0.1/list",
                          "http://", "data:text/xml,<plist/>"}) {
    EXPECT_FALSE(waitForPropertyList(url).has_value()) << url;
  }
}

// The real bounds: a silent server is left by the transfer timeout, a server that keeps
// trickling bytes by the overall deadline. Both only have to end well within a generous bound.
TEST_F(PropertyListDownloadTest, ReturnsWhenTheServerNeverAnswers) {
  server.neverAnswer("/silent");
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(fetch("/silent").has_value());
  EXPECT_LT(clock.elapsed(), kGenerousBoundMs);
}

TEST_F(PropertyListDownloadTest, ReturnsWhenTheBodyNeverEnds) {
  server.drip("/drip", "<", milliseconds(100));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(fetch("/drip").has_value());
  EXPECT_LT(clock.elapsed(), kGenerousBoundMs);
}

// A hostile service that sends as fast as it is read, without end: the cap holds for the head
// as for the body, and the check ends within its bounds. The server sees its connection closed
// by the client while it is still sending, and how far it got shows that the client stopped
// taking bytes at the cap: a client that reads on takes the server to its limit.
struct EndlessCase {
  const char* name;
  std::string head;
  std::string unit;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessServiceTest : public ::testing::TestWithParam<EndlessCase> {};

// Far past the cap; a client that never stops reading reaches it in a few seconds on loopback.
constexpr std::uint64_t kServerSendLimit = 512ull * 1024 * 1024;
// The cap, what the kernel's socket buffers on both ends hold, and one read slice.
constexpr std::uint64_t kTakenAtMost = 32ull * 1024 * 1024;

TEST_P(EndlessServiceTest, ClosesTheConnectionAtTheCap) {
  lumiwand::testing::EndlessHttpServer server(GetParam().head, GetParam().unit, kServerSendLimit);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(waitForPropertyList(server.url("/apps/version.php")).has_value());
  EXPECT_LT(clock.elapsed(), kGenerousBoundMs);
  // The server learns of the close on its next send; a safety net, not a measure.
  while (!server.closedByClient() && clock.elapsed() < kGenerousBoundMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_TRUE(server.closedByClient()) << "the connection was left open";
  EXPECT_LT(server.sent(), kTakenAtMost) << "the client read on past the cap";
}

const std::string kChunk = "1000\r\n" + std::string(0x1000, '<') + "\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, EndlessServiceTest,
    ::testing::Values(
        EndlessCase{"ChunkedBody",
                    kOk + "Content-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n",
                    kChunk},
        EndlessCase{"UnannouncedBody",
                    kOk + "Content-Type: application/xml\r\nConnection: close\r\n\r\n",
                    std::string(0x10000, '<')},
        EndlessCase{"HeaderLine", kOk + "X-Endless: ", std::string(0x10000, 'a')},
        EndlessCase{"ShortHeaders", kOk, "X-Endless: a\r\n"},
        EndlessCase{"ChunkSizeLine", kOk + "Transfer-Encoding: chunked\r\n\r\n",
                    std::string(0x10000, '0')}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(PropertyListDownloadTest, KeepsTimersRunningWhileItWaits) {
  server.neverAnswer("/silent");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(milliseconds(10));
  EXPECT_FALSE(fetch("/silent",
                     {.transferTimeout = milliseconds(500), .overallDeadline = milliseconds(2'000)})
                   .has_value());
  EXPECT_GT(ticks, 0);
}

// The downloader itself, without a test's waiting loop: it never holds the caller, answers
// from the event loop once, and drops what its owner no longer wants.
class DownloaderTest : public PropertyListDownloadTest {
 protected:
  // Runs the event loop until the answer came or the bound passed; true when it came.
  bool waitForAnswer(milliseconds bound = milliseconds(kGenerousBoundMs)) {
    QElapsedTimer clock;
    clock.start();
    while (answers == 0 && clock.elapsed() < bound.count()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return answers > 0;
  }
  PropertyListReply counting() {
    return [this](const std::optional<PlistValue>& list) {
      ++answers;
      got = list;
    };
  }

  int answers = 0;
  std::optional<PlistValue> got;
};

TEST_F(DownloaderTest, ReturnsAtOnceAndAnswersLaterFromTheEventLoop) {
  server.neverAnswer("/silent");
  PropertyListDownloader downloader(
      {.transferTimeout = milliseconds(300), .overallDeadline = milliseconds(1'000)});
  QElapsedTimer clock;
  clock.start();
  downloader.fetchPropertyList(server.url("/silent").toStdString(), counting());
  // Well under the transfer timeout: the call did not wait for the service.
  EXPECT_LT(clock.elapsed(), 300);
  EXPECT_EQ(answers, 0);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_FALSE(got.has_value());
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, 1) << "one answer per download";
}

TEST_F(DownloaderTest, AnAnswerKnownAtOnceStillComesFromTheEventLoop) {
  PropertyListDownloader downloader;
  downloader.fetchPropertyList("file:///etc/hostname", counting());
  EXPECT_EQ(answers, 0);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_FALSE(got.has_value());
}

TEST_F(DownloaderTest, TwoDownloadsRunSideBySide) {
  server.answer("/list", 200, kVersionList);
  PropertyListDownloader downloader;
  downloader.fetchPropertyList(server.url("/list").toStdString(), counting());
  downloader.fetchPropertyList(server.url("/list").toStdString(), counting());
  QElapsedTimer clock;
  clock.start();
  while (answers < 2 && clock.elapsed() < kGenerousBoundMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(answers, 2);
  ASSERT_TRUE(got.has_value());
}

TEST_F(DownloaderTest, AnOwnerThatGoesAwayDropsTheAnswer) {
  server.neverAnswer("/silent");
  server.answer("/list", 200, kVersionList);
  {
    PropertyListDownloader downloader;
    downloader.fetchPropertyList(server.url("/silent").toStdString(), counting());
    downloader.fetchPropertyList("not a url", counting());
  }
  // Whatever was under way or queued answers nobody once its owner is gone.
  EXPECT_FALSE(waitForAnswer(milliseconds(500)));
}

struct RedirectCase {
  const char* from;
  const char* to;
  bool allowed;
};

class RedirectDecisionTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectDecisionTest, NeverLeavesTheWebOrDropsEncryption) {
  EXPECT_EQ(isRedirectAllowed(QUrl(GetParam().from), QUrl(GetParam().to)), GetParam().allowed)
      << GetParam().from << " -> " << GetParam().to;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectDecisionTest,
    ::testing::Values(RedirectCase{"https://a.example/v", "http://a.example/v", false},
                      RedirectCase{"HTTPS://a.example/v", "http://b.example/v", false},
                      RedirectCase{"https://a.example/v", "https://b.example/v", true},
                      RedirectCase{"http://a.example/v", "https://a.example/v", true},
                      RedirectCase{"http://a.example/v", "http://b.example/v", true},
                      RedirectCase{"http://a.example/v", "file:///etc/passwd", false},
                      RedirectCase{"https://a.example/v", "ftp://a.example/v", false},
                      RedirectCase{"http://a.example/v", "", false}));

}  // namespace
}  // namespace lumiwand::qt
