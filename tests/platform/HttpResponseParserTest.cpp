#include <gtest/gtest.h>

#include <string>

#include "platform/qt/HttpResponseParser.h"

namespace lumiwand::qt {
namespace {

using State = HttpResponseParser::State;

// Small caps, so that every case shows where a cap falls to the byte.
constexpr ResponseCaps kCaps{.maxLineBytes = 32, .maxHeadBytes = 96, .maxBodyBytes = 16};

struct ResponseCase {
  const char* name;
  std::string bytes;
  bool closed;  // whether the connection ends after the bytes
  State expected;
  int status = 0;
  std::string body;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

std::string head(const std::string& headers) { return "HTTP/1.1 200 OK\r\n" + headers + "\r\n"; }

std::string repeated(const std::string& unit, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += unit;
  return all;
}

State run(HttpResponseParser& parser, const std::string& bytes, bool closed, bool byteByByte) {
  if (byteByByte) {
    for (const char c : bytes) parser.feed(QByteArrayView(&c, 1));
  } else {
    parser.feed(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  return closed ? parser.finish() : parser.state();
}

class ResponseTableTest : public ::testing::TestWithParam<ResponseCase> {};

// The same verdict whether the bytes come at once or one at a time: where the reads happen to
// split the response must not matter.
TEST_P(ResponseTableTest, ReadsTheResponseAsFramed) {
  for (const bool byteByByte : {false, true}) {
    HttpResponseParser parser(kCaps);
    EXPECT_EQ(run(parser, GetParam().bytes, GetParam().closed, byteByByte), GetParam().expected)
        << (byteByByte ? "byte by byte" : "at once");
    if (GetParam().expected == State::kFailed) continue;
    EXPECT_EQ(parser.status(), GetParam().status);
    EXPECT_EQ(parser.body().toStdString(), GetParam().body);
  }
}

const std::string kLongestLine = "X-A: " + std::string(kCaps.maxLineBytes - 5, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseTableTest,
    ::testing::Values(
        ResponseCase{"LengthFramed", head("Content-Length: 5\r\n") + "hello", false,
                     State::kComplete, 200, "hello"},
        ResponseCase{"LengthZero", head("Content-Length: 0\r\n"), false, State::kComplete, 200, ""},
        ResponseCase{"BareLineFeeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false,
                     State::kComplete, 200, "ok"},
        ResponseCase{"ChunkedWithExtensionAndTrailer",
                     head("Transfer-Encoding: chunked\r\n") +
                         "3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n",
                     false, State::kComplete, 200, "abc0123456789"},
        ResponseCase{"ClosedDelimited", head("") + "to the end", true, State::kComplete, 200,
                     "to the end"},
        ResponseCase{"InterimAnswerSkipped",
                     "HTTP/1.1 100 Continue\r\n\r\n" + head("Content-Length: 1\r\n") + "x", false,
                     State::kComplete, 200, "x"},
        ResponseCase{"RedirectHeadIsEnough",
                     "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 9\r\n\r\n", false,
                     State::kBody, 302, ""},
        ResponseCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, State::kComplete, 204,
                     ""},
        ResponseCase{"LongestLineAllowed", head(kLongestLine + "\r\n") + "x", true,
                     State::kComplete, 200, "x"},
        ResponseCase{"BodyExactlyAtTheCap", head("") + std::string(16, '<'), true, State::kComplete,
                     200, std::string(16, '<')},
        // Caps.
        ResponseCase{"HeaderLineOneOver", head(kLongestLine + "a\r\n"), false, State::kFailed, 0,
                     ""},
        ResponseCase{"HeaderLineThatNeverEnds", "HTTP/1.1 200 OK\r\nX-A: " + std::string(64, 'a'),
                     false, State::kFailed, 0, ""},
        ResponseCase{"ShortHeadersThatNeverEnd", "HTTP/1.1 200 OK\r\n" + repeated("X-A: a\r\n", 10),
                     false, State::kFailed, 0, ""},
        ResponseCase{"InterimAnswersCountTowardsTheHead",
                     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
                     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n",
                     false, State::kFailed, 0, ""},
        ResponseCase{"AnnouncedLengthOverTheCap", head("Content-Length: 17\r\n"), false,
                     State::kFailed, 0, ""},
        ResponseCase{"UnannouncedBodyOverTheCap", head("") + std::string(17, '<'), false,
                     State::kFailed, 0, ""},
        ResponseCase{"ChunkOverTheCap", head("Transfer-Encoding: chunked\r\n") + "11\r\n", false,
                     State::kFailed, 0, ""},
        ResponseCase{"ChunksAddingUpOverTheCap",
                     head("Transfer-Encoding: chunked\r\n") + "8\r\n12345678\r\n9\r\n", false,
                     State::kFailed, 0, ""},
        ResponseCase{"ChunkSizeLineThatNeverEnds",
                     head("Transfer-Encoding: chunked\r\n") + std::string(40, '0'), false,
                     State::kFailed, 0, ""},
        // Malformed or unasked-for.
        ResponseCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", false, State::kFailed, 0, ""},
        ResponseCase{"StatusNotThreeDigits", "HTTP/1.1 20 OK\r\n\r\n", false, State::kFailed, 0,
                     ""},
        ResponseCase{"SwitchingProtocols", "HTTP/1.1 101 Switching\r\n\r\n", false, State::kFailed,
                     0, ""},
        ResponseCase{"HeaderWithoutColon", head("Broken\r\n"), false, State::kFailed, 0, ""},
        ResponseCase{"GzipCoding", head("Content-Encoding: gzip\r\n") + "x", true, State::kFailed,
                     0, ""},
        ResponseCase{"GzipTransfer", head("Transfer-Encoding: gzip, chunked\r\n"), false,
                     State::kFailed, 0, ""},
        ResponseCase{"LengthsThatDisagree", head("Content-Length: 1\r\nContent-Length: 2\r\n"),
                     false, State::kFailed, 0, ""},
        ResponseCase{"SignedLength", head("Content-Length: +1\r\n") + "x", false, State::kFailed, 0,
                     ""},
        ResponseCase{"HexPrefixedChunk", head("Transfer-Encoding: chunked\r\n") + "0x1\r\n", false,
                     State::kFailed, 0, ""},
        ResponseCase{"BadChunkEnd", head("Transfer-Encoding: chunked\r\n") + "1\r\nab\r\n", false,
                     State::kFailed, 0, ""},
        ResponseCase{"CutInTheBody", head("Content-Length: 5\r\n") + "hel", true, State::kFailed, 0,
                     ""},
        ResponseCase{"CutInTheHead", "HTTP/1.1 200 OK\r\nContent-", true, State::kFailed, 0, ""},
        ResponseCase{"CutBeforeTheLastChunk", head("Transfer-Encoding: chunked\r\n") + "1\r\na\r\n",
                     true, State::kFailed, 0, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(HttpResponseParserTest, FindsHeadersWhateverTheirCase) {
  HttpResponseParser parser(kCaps);
  parser.feed("HTTP/1.1 301 Moved\r\nlocation: /a\r\nLOCATION: /b\r\n\r\n");
  ASSERT_TRUE(parser.headRead());
  EXPECT_EQ(parser.header("Location"), "/b");
  EXPECT_TRUE(parser.header("Content-Type").isNull());
}

TEST(HttpResponseParserTest, IgnoresWhatComesAfterAFailure) {
  HttpResponseParser parser(kCaps);
  EXPECT_EQ(parser.feed("HTTP/1.1 200 OK\r\nX-A: " + QByteArray(64, 'a')), State::kFailed);
  EXPECT_EQ(parser.feed("\r\n\r\n"), State::kFailed);
  EXPECT_EQ(parser.finish(), State::kFailed);
}

}  // namespace
}  // namespace lumiwand::qt
