#include "platform/qt/HttpGet.h"

#include <QSslSocket>

#include "platform/qt/HttpRoute.h"

namespace lumiwand::qt {
namespace {

// What is taken from the connection at a time, and all that Qt may buffer for us: a server
// can never be more than this ahead of the caps.
constexpr qint64 kReadSlice = qint64{16} * 1024;
constexpr int kFirstSuccessStatus = 200;
constexpr int kFirstNonSuccessStatus = 300;

bool isSuccess(int status) {
  return status >= kFirstSuccessStatus && status < kFirstNonSuccessStatus;
}

}  // namespace

HttpGet::HttpGet(const QUrl& url, const ResponseCaps& caps, std::chrono::milliseconds idleTimeout,
                 HttpAnswerReply done, QObject* parent)
    : QObject(parent),
      parser_(caps),
      done_(std::move(done)),
      slice_(kReadSlice, Qt::Uninitialized),
      socket_(new QSslSocket(this)) {
  const HttpRoute route = routeFor(url);
  request_ = requestFor(url, route);
  socket_->setProxy(route.socketProxy);
  socket_->setReadBufferSize(kReadSlice);
  idle_.setSingleShot(true);
  idle_.setInterval(idleTimeout);
  connect(&idle_, &QTimer::timeout, this, [this] { answer(std::nullopt); });
  connect(socket_, route.encrypted ? &QSslSocket::encrypted : &QSslSocket::connected, this,
          [this] { onConnected(); });
  connect(socket_, &QSslSocket::readyRead, this, [this] { onReadyRead(); });
  connect(socket_, &QSslSocket::bytesWritten, this, [this] { idle_.start(); });
  connect(socket_, &QSslSocket::disconnected, this, [this] { onClosed(); });
  connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // A close by the server may end a body; any other error (refused, reset, a certificate that
    // does not verify) ends the GET.
    if (error == QAbstractSocket::RemoteHostClosedError) return onClosed();
    answer(std::nullopt);
  });
  idle_.start();
  // The socket verifies the server's certificate and name against the system's authorities,
  // and gives up on any error, as nothing here ignores one.
  if (route.encrypted) {
    socket_->connectToHostEncrypted(route.host, route.port);
  } else {
    socket_->connectToHost(route.host, route.port);
  }
}

HttpGet::~HttpGet() { closeConnection(); }

void HttpGet::onConnected() {
  idle_.start();
  socket_->write(request_);
}

void HttpGet::onReadyRead() {
  while (socket_ != nullptr) {
    const qint64 got = socket_->read(slice_.data(), kReadSlice);
    if (got <= 0) return;
    idle_.start();
    parser_.feed(QByteArrayView(slice_.constData(), got));
    decide();
  }
}

// The server closed, or the connection broke: what was still buffered is read first, since a
// body that runs to the close ends here.
void HttpGet::onClosed() {
  if (socket_ == nullptr) return;
  onReadyRead();
  if (socket_ == nullptr) return;
  parser_.finish();
  decide();
}

void HttpGet::decide() {
  using State = HttpResponseParser::State;
  if (parser_.state() == State::kFailed) return answer(std::nullopt);
  if (!parser_.headRead()) return;
  // Only a 2xx body is of use; any other answer is whole with its head.
  if (isSuccess(parser_.status()) && parser_.state() != State::kComplete) return;
  answer(HttpAnswer{.status = parser_.status(),
                    .location = parser_.header("Location"),
                    .body = isSuccess(parser_.status()) ? parser_.body() : QByteArray()});
}

void HttpGet::answer(std::optional<HttpAnswer> answer) {
  if (socket_ == nullptr) return;
  closeConnection();
  // From the event loop, outside the socket's signal, and dropped if this goes first.
  QMetaObject::invokeMethod(
      this, [this, answer = std::move(answer)] { done_(answer); }, Qt::QueuedConnection);
}

// Closed at once, whatever is still on its way: abort() drops the descriptor rather than waiting
// for the server, so the kernel refuses whatever else it sends.
void HttpGet::closeConnection() {
  idle_.stop();
  if (socket_ == nullptr) return;
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

}  // namespace lumiwand::qt
