#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <optional>

namespace lumiwand::qt {

// What one HTTP/1.1 response may hold before it is given up. A server past any of these is
// hostile or broken: the reader stops at the first byte over, never buffering more.
struct ResponseCaps {
  qsizetype maxLineBytes = qsizetype{8} * 1024;   // one status, header, trailer or chunk-size line
  qsizetype maxHeadBytes = qsizetype{64} * 1024;  // every line of the head (and trailers) together
  qsizetype maxBodyBytes = qsizetype{1024} * 1024;  // the body, after chunked framing is taken off
};

// Reads one HTTP/1.1 response from the bytes of a connection, as they arrive: the status line,
// the headers, then a body framed by Content-Length, by chunks or by the connection's close.
// The request asked for no content coding, so a response that applies one is refused rather
// than decoded. Interim 1xx responses are skipped. Bare LF line ends are taken as CRLF.
class HttpResponseParser {
 public:
  enum class State { kHead, kBody, kComplete, kFailed };

  explicit HttpResponseParser(ResponseCaps caps) : caps_(caps) {}

  // Takes the next bytes; answers the state after them. Bytes after a complete response, or
  // after a failure, are ignored.
  State feed(QByteArrayView bytes);
  // The connection ended: completes a body that runs to the close, fails anything unfinished.
  State finish();

  State state() const { return state_; }
  bool headRead() const { return state_ == State::kBody || state_ == State::kComplete; }
  int status() const { return status_; }
  // The value of the last header of that name (case-insensitive), or a null array.
  QByteArray header(QByteArrayView name) const;
  const QByteArray& body() const { return body_; }

 private:
  enum class Framing { kNone, kLength, kChunked, kClose };
  enum class ChunkStep { kSize, kData, kDataEnd, kTrailers };

  // Takes bytes up to the end of a line from the front of `bytes`; answers the line without its
  // end once it is whole.
  std::optional<QByteArray> takeLine(QByteArrayView& bytes);
  void onHeadLine(const QByteArray& line);
  void onStatusLine(const QByteArray& line);
  void onHeadEnd();
  bool chooseFraming();
  void feedBody(QByteArrayView& bytes);
  void feedChunked(QByteArrayView& bytes);
  void onChunkSize(const QByteArray& line);
  void takeBody(QByteArrayView& bytes, qsizetype count);
  void fail() { state_ = State::kFailed; }

  ResponseCaps caps_;
  State state_ = State::kHead;
  QByteArray line_;
  qsizetype headBytes_ = 0;
  int status_ = 0;
  QList<QPair<QByteArray, QByteArray>> headers_;
  Framing framing_ = Framing::kNone;
  ChunkStep chunkStep_ = ChunkStep::kSize;
  qsizetype remaining_ = 0;
  QByteArray body_;
};

}  // namespace lumiwand::qt
