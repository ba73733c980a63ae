/*
 * Turns the bytes of one connection, cut at whatever points they arrive, into a status, headers
 * and a body. While the head is open, feed() collects lines and hands them to the status line or
 * header step; the empty line that ends a final head picks the framing, and from then on bytes go
 * to the body step. The state is the shared signal: a failing helper only sets it, so callers must
 * look at it before they go on. When the connection ends, finish() has to be called after the last
 * feed().
 */
#include "platform/qt/HttpResponseParser.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace lumiwand::qt {
namespace {

constexpr int kSwitchingProtocols = 101;
constexpr int kFirstFinalStatus = 200;
constexpr int kNoContent = 204;
constexpr int kNotModified = 304;
constexpr int kStatusDigits = 3;
// "HTTP/1.x" followed by a space.
constexpr qsizetype kStatusCodeAt = 9;
// Enough for any length a capped body can have, and far from overflowing a qsizetype.
constexpr qsizetype kMaxLengthDigits = 15;
constexpr int kDecimal = 10;
constexpr int kHex = 16;
constexpr char kLowerCaseBit = 0x20;
constexpr int kFirstStatus = 100;

bool isDigits(QByteArrayView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Setting the 0x20 bit folds 'A' to 'a', so both cases of a hex digit give the same value: 'F'
// gives 15 in base 16, but -1 in base 10.
int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | kLowerCaseBit);
  if (base == kHex && lower >= 'a' && lower <= 'f') return lower - 'a' + kDecimal;
  return -1;
}

// A length or a chunk size: digits only (no sign, space or prefix), not absurdly many; -1
// otherwise.
qsizetype parseSize(QByteArrayView text, int base) {
  // Capping the digits before the loop keeps the sum from overflowing: fifteen hex digits stay
  // below 2^60. Leading zeros count towards the cap.
  if (text.isEmpty() || text.size() > kMaxLengthDigits) return -1;
  qsizetype value = 0;
  for (const char c : text) {
    const int digit = digitValue(c, base);
    if (digit < 0) return -1;
    value = value * base + digit;
  }
  return value;
}

// A space before the colon, as in "Content-Length : 5", makes the name invalid. The cast keeps
// bytes from 0x80 up from comparing as negative and so passing for control characters.
bool isToken(QByteArrayView name) {
  return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '\t' || static_cast<unsigned char>(c) < ' ';
  });
}

}  // namespace

HttpResponseParser::State HttpResponseParser::feed(QByteArrayView bytes) {
  while (!bytes.isEmpty() && (state_ == State::kHead || state_ == State::kBody)) {
    if (state_ == State::kBody) {
      feedBody(bytes);
      continue;
    }
    // Counts what this call took, line ends and partial lines included, so the head cap holds even
    // when a line arrives in pieces. The state is checked before the line is used, since either
    // takeLine() or the cap may have failed it.
    const qsizetype before = bytes.size();
    std::optional<QByteArray> line = takeLine(bytes);
    headBytes_ += before - bytes.size();
    if (headBytes_ > caps_.maxHeadBytes) fail();
    if (state_ == State::kFailed) break;
    if (line) onHeadLine(*line);
  }
  return state_;
}

// Only close framing can be completed here. A head, a fixed length or a chunked body still open at
// this point was cut short and fails; a complete response stays complete.
HttpResponseParser::State HttpResponseParser::finish() {
  if (state_ == State::kBody && framing_ == Framing::kClose) state_ = State::kComplete;
  if (state_ != State::kComplete) fail();
  return state_;
}

QByteArray HttpResponseParser::header(QByteArrayView name) const {
  QByteArray value;
  for (const auto& [key, text] : headers_) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) value = text;
  }
  return value;
}

std::optional<QByteArray> HttpResponseParser::takeLine(QByteArrayView& bytes) {
  const qsizetype end = bytes.indexOf('\n');
  const qsizetype take = end < 0 ? bytes.size() : end + 1;
  // Room for the line, its CR and its LF; a line still open may hold its CR already.
  const qsizetype room = caps_.maxLineBytes + (end < 0 ? 1 : 2);
  // Checked before anything is appended, so line_ never outgrows the room. With a cap of 8,
  // "12345678" plus CR LF fits in 10 bytes; "123456789" plus a bare LF also takes 10, and is
  // caught by the check after the line end is cut off.
  if (line_.size() + take > room) {
    fail();
    return std::nullopt;
  }
  line_.append(bytes.first(take));
  bytes = bytes.sliced(take);
  if (end < 0) return std::nullopt;
  line_.chop(1);
  if (line_.endsWith('\r')) line_.chop(1);
  if (line_.size() > caps_.maxLineBytes) {
    fail();
    return std::nullopt;
  }
  // Leaves line_ empty for the next line, whether that belongs to the head or to the chunk
  // framing.
  return std::exchange(line_, {});
}

void HttpResponseParser::onHeadLine(const QByteArray& line) {
  // A status of 0 means that no status line has been read yet, so even an empty first line goes to
  // onStatusLine() and fails there.
  if (status_ == 0) {
    onStatusLine(line);
  } else if (line.isEmpty()) {
    onHeadEnd();
  } else if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded line continues the header before it.
    if (headers_.isEmpty()) return fail();
    headers_.back().second += ' ' + line.trimmed();
  } else {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || !isToken(QByteArrayView(line).first(colon))) return fail();
    headers_.append({line.first(colon), line.sliced(colon + 1).trimmed()});
  }
}

void HttpResponseParser::onStatusLine(const QByteArray& line) {
  // Both bounds are clamped so that a line shorter than nine bytes gives an empty code rather than
  // a slice out of range. "HTTP/1.1 200 OK" gives "200"; "HTTP/1.1 2000" is refused because the
  // byte after the third digit is not a space.
  const QByteArrayView code = QByteArrayView(line).sliced(
      std::min(kStatusCodeAt, line.size()),
      std::clamp<qsizetype>(line.size() - kStatusCodeAt, 0, kStatusDigits));
  const bool wellFormed =
      line.startsWith("HTTP/1.") && line.size() >= kStatusCodeAt &&
      line[kStatusCodeAt - 1] == ' ' && code.size() == kStatusDigits && isDigits(code) &&
      (line.size() == kStatusCodeAt + kStatusDigits || line[kStatusCodeAt + kStatusDigits] == ' ');
  if (!wellFormed) return fail();
  status_ = code.toInt(nullptr, kDecimal);
  // Also keeps "000" out, which would otherwise look like a status line not read yet.
  if (status_ < kFirstStatus) fail();
}

void HttpResponseParser::onHeadEnd() {
  if (status_ < kFirstFinalStatus) {
    // An interim answer (100 Continue, 103 Early Hints) comes before the real one; a switch to
    // another protocol was never asked for.
    if (status_ == kSwitchingProtocols) return fail();
    // Back to waiting for a status line. headBytes_ is not reset, so a long run of interim answers
    // still meets the head cap.
    status_ = 0;
    headers_.clear();
    return;
  }
  if (!chooseFraming()) return fail();
  const bool empty =
      framing_ == Framing::kNone || (framing_ == Framing::kLength && remaining_ == 0);
  state_ = empty ? State::kComplete : State::kBody;
}

// The order decides: 204 and 304 have no body whatever their headers say, then Transfer-Encoding
// wins over Content-Length, and with neither the body runs to the close. Repeated
// Transfer-Encoding headers are joined with commas, so "gzip" followed by "chunked" is refused.
bool HttpResponseParser::chooseFraming() {
  const QByteArray coding = header("Content-Encoding");
  if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0) return false;
  if (status_ == kNoContent || status_ == kNotModified) {
    framing_ = Framing::kNone;
    return true;
  }
  QByteArray transfer;
  std::optional<QByteArray> length;
  for (const auto& [key, text] : headers_) {
    if (key.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
      transfer += (transfer.isEmpty() ? "" : ",") + text;
    } else if (key.compare("Content-Length", Qt::CaseInsensitive) == 0) {
      // Two lengths that disagree leave the body's end unknowable.
      if (length && *length != text) return false;
      length = text;
    }
  }
  if (!transfer.isEmpty()) {
    framing_ = Framing::kChunked;
    return transfer.trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
  }
  if (!length) {
    framing_ = Framing::kClose;
    return true;
  }
  remaining_ = parseSize(*length, kDecimal);
  framing_ = Framing::kLength;
  // A body announced over the cap is not worth waiting for.
  return remaining_ >= 0 && remaining_ <= caps_.maxBodyBytes;
}

void HttpResponseParser::feedBody(QByteArrayView& bytes) {
  switch (framing_) {
    case Framing::kLength: {
      const qsizetype count = std::min(remaining_, bytes.size());
      takeBody(bytes, count);
      remaining_ -= count;
      // The state is tested first so that a failure in takeBody() is not overwritten with
      // completion.
      if (state_ == State::kBody && remaining_ == 0) state_ = State::kComplete;
      break;
    }
    case Framing::kClose:
      takeBody(bytes, bytes.size());
      break;
    case Framing::kChunked:
      feedChunked(bytes);
      break;
    case Framing::kNone:
      break;
  }
}

// Each call does one step: size line, data, the line end after the data, and back to the size
// line, until a size of 0 leads to the trailers. Size lines and data ends go through takeLine()
// and so may arrive split.
void HttpResponseParser::feedChunked(QByteArrayView& bytes) {
  if (chunkStep_ == ChunkStep::kData) {
    const qsizetype count = std::min(remaining_, bytes.size());
    takeBody(bytes, count);
    remaining_ -= count;
    if (remaining_ == 0) chunkStep_ = ChunkStep::kDataEnd;
    return;
  }
  const qsizetype before = bytes.size();
  const std::optional<QByteArray> line = takeLine(bytes);
  if (chunkStep_ == ChunkStep::kTrailers) {
    headBytes_ += before - bytes.size();
    if (headBytes_ > caps_.maxHeadBytes) fail();
  }
  if (!line || state_ == State::kFailed) return;
  switch (chunkStep_) {
    case ChunkStep::kSize:
      onChunkSize(*line);
      break;
    case ChunkStep::kDataEnd:
      if (!line->isEmpty()) return fail();
      chunkStep_ = ChunkStep::kSize;
      break;
    case ChunkStep::kTrailers:
      // Trailer fields are not used; the empty line ends the response.
      if (line->isEmpty()) state_ = State::kComplete;
      break;
    case ChunkStep::kData:
      break;
  }
}

// "1A;x=1" announces 26 bytes. The cap is compared by subtraction: with 1000 of 1024 body bytes
// taken, a chunk of "18" (24) fits and one of "19" (25) fails.
void HttpResponseParser::onChunkSize(const QByteArray& line) {
  const qsizetype extensions = line.indexOf(';');
  const QByteArray digits = (extensions < 0 ? line : line.first(extensions)).trimmed();
  const qsizetype size = parseSize(digits, kHex);
  // A chunk announced past the cap is refused before any of it is read.
  if (size < 0 || size > caps_.maxBodyBytes - body_.size()) return fail();
  remaining_ = size;
  chunkStep_ = size == 0 ? ChunkStep::kTrailers : ChunkStep::kData;
}

void HttpResponseParser::takeBody(QByteArrayView& bytes, qsizetype count) {
  if (body_.size() + count > caps_.maxBodyBytes) return fail();
  body_.append(bytes.first(count));
  bytes = bytes.sliced(count);
}

}  // namespace lumiwand::qt
