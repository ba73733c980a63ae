/*
 * Serves scripted HTTP responses from Qt's event loop. The scripting calls store one Script per
 * path; each new socket then collects bytes in pending_ until its headers are complete, and
 * respond() looks up the script and acts on its kind. An entry in pending_ means that the socket's
 * request is not answered yet, so each connection gets one response at most. Nothing moves unless
 * the thread that owns the server runs an event loop.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace lumiwand::testing {
namespace {

constexpr QByteArrayView kEndOfHeaders = "\r\n\r\n";
// A request larger than this is not something our clients send; the socket is dropped.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;
constexpr qint64 kHugeChunkBytes = 16 * 1024;

QByteArray reasonFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Ends with the blank line that closes the headers, so a caller can append the body directly.
QByteArray head(int status, const QByteArrayList& headers) {
  QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n";
  for (const auto& header : headers) text += header + "\r\n";
  return text + "\r\n";
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("loopback HTTP server cannot listen: " +
                             server_.errorString().toStdString());
  }
  port_ = server_.serverPort();
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() { server_.close(); }

QString LoopbackHttpServer::url(const QString& target) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(target);
}

// Starts from a fresh Script and replaces the whole entry, so nothing from an earlier script for
// the same path carries over.
void LoopbackHttpServer::answer(const QString& path, int status, const QByteArray& body,
                                const QByteArray& contentType) {
  Script script;
  script.status = status;
  script.body = body;
  script.contentType = contentType;
  scripts_[path] = script;
}

void LoopbackHttpServer::redirect(const QString& path, const QString& location, int status) {
  Script script;
  script.kind = Kind::Redirect;
  script.status = status;
  script.location = location;
  scripts_[path] = script;
}

void LoopbackHttpServer::neverAnswer(const QString& path) {
  Script script;
  script.kind = Kind::Silent;
  scripts_[path] = script;
}

void LoopbackHttpServer::drip(const QString& path, const QByteArray& chunk,
                              std::chrono::milliseconds interval) {
  Script script;
  script.kind = Kind::Drip;
  script.body = chunk;
  script.interval = interval;
  scripts_[path] = script;
}

void LoopbackHttpServer::huge(const QString& path, qint64 size, bool announceLength) {
  Script script;
  script.kind = Kind::Huge;
  script.size = size;
  script.announceLength = announceLength;
  scripts_[path] = script;
}

// Counts a request when its full target or its path without the query matches. After "/a" and
// "/a?x=1", hits("/a") is 2 and hits("/a?x=1") is 1.
int LoopbackHttpServer::hits(const QString& path) const {
  int count = 0;
  for (const auto& target : requests_) {
    if (target == path || QUrl(target).path() == path) ++count;
  }
  return count;
}

quint16 LoopbackHttpServer::closedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot bind a port");
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

void LoopbackHttpServer::onNewConnection() {
  // One signal may stand for several waiting connections, so the queue is drained.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    pending_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      // Deleted later because this runs inside the socket's own signal.
      socket->deleteLater();
    });
  }
}

// A request may arrive in pieces, so each call appends to the socket's buffer. "GET /a HT" alone
// only waits; once the blank line has come, the request is answered without waiting for a body.
void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
  auto it = pending_.find(socket);
  if (it == pending_.end()) {
    socket->readAll();  // a request already answered; later bytes are ignored
    return;
  }
  it.value() += socket->readAll();
  const QByteArray& request = it.value();
  if (request.size() > kMaxRequestBytes) {
    // Erased before abort(), which can emit disconnected at once; that handler removes the same
    // entry and would leave this iterator invalid.
    pending_.erase(it);
    socket->abort();
    return;
  }
  if (!request.contains(kEndOfHeaders)) return;
  // The words are copied out before the erase below, because request refers to the value stored in
  // pending_.
  const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
  pending_.erase(it);
  const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : "/";
  // Recorded before the script is looked up, so hits() also counts targets that get a 404 or
  // silence.
  requests_.append(target);
  respond(socket, target);
}

// The pointer leads into scripts_, so it holds only until the scripts change. Anything that
// outlives the call must copy what it needs, as startDrip() does.
const LoopbackHttpServer::Script* LoopbackHttpServer::scriptFor(const QString& target) const {
  if (auto it = scripts_.find(target); it != scripts_.end()) return &it.value();
  if (auto it = scripts_.find(QUrl(target).path()); it != scripts_.end()) return &it.value();
  return nullptr;
}

void LoopbackHttpServer::respond(QTcpSocket* socket, const QString& target) {
  const Script* script = scriptFor(target);
  if (script == nullptr) {
    const QByteArray body = "not found";
    socket->write(
        head(404, {"Content-Type: text/plain", "Content-Length: " + QByteArray::number(body.size()),
                   "Connection: close"}) +
        body);
    // The socket closes only after the queued bytes are written, so the body is not cut short.
    socket->disconnectFromHost();
    return;
  }
  switch (script->kind) {
    case Kind::Answer:
      socket->write(
          head(script->status, {"Content-Type: " + script->contentType,
                                "Content-Length: " + QByteArray::number(script->body.size()),
                                "Connection: close"}) +
          script->body);
      socket->disconnectFromHost();
      break;
    case Kind::Redirect:
      socket->write(head(script->status, {"Location: " + script->location.toUtf8(),
                                          "Content-Length: 0", "Connection: close"}));
      socket->disconnectFromHost();
      break;
    // Nothing is written and the socket is not closed, which leaves the client waiting until it
    // gives up.
    case Kind::Silent:
      break;
    case Kind::Drip:
      startDrip(socket, *script);
      break;
    case Kind::Huge:
      sendHuge(socket, *script);
      break;
  }
}

void LoopbackHttpServer::startDrip(QTcpSocket* socket, const Script& script) {
  socket->write(head(200, {"Content-Type: application/xml", "Connection: close"}));
  // The timer belongs to the socket, so dripping ends when the socket is deleted. The first chunk
  // goes out one full interval after the headers.
  auto* timer = new QTimer(socket);
  const QByteArray chunk = script.body;
  connect(timer, &QTimer::timeout, socket, [socket, chunk] { socket->write(chunk); });
  timer->start(script.interval);
}

void LoopbackHttpServer::sendHuge(QTcpSocket* socket, const Script& script) {
  QByteArrayList headers = {"Content-Type: application/xml", "Connection: close"};
  if (script.announceLength) headers.append("Content-Length: " + QByteArray::number(script.size));
  socket->write(head(200, headers));
  const QByteArray chunk(kHugeChunkBytes, 'x');
  // The last piece is cut so that the total equals size and agrees with an announced length: 40000
  // bytes go as 16384, 16384 and 7232.
  for (qint64 sent = 0; sent < script.size; sent += kHugeChunkBytes) {
    socket->write(
        chunk.left(static_cast<qsizetype>(std::min(kHugeChunkBytes, script.size - sent))));
  }
  socket->disconnectFromHost();
}

}  // namespace lumiwand::testing
