#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <chrono>

class QTcpSocket;

namespace lumiwand::testing {

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, answering each path as the test
// scripted it. It lives on the test's thread: it serves while the code under test waits in an
// event loop (a download's local loop, QTest::qWait, ...). Unscripted paths answer 404.
class LoopbackHttpServer : public QObject {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer() override;

  quint16 port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by target (a path, optionally with a query).
  QString url(const QString& target) const;

  // A path is matched with its query first, then without it.
  void answer(const QString& path, int status, const QByteArray& body,
              const QByteArray& contentType = "application/xml");
  void redirect(const QString& path, const QString& location, int status = 302);
  // Reads the request and then stays silent, keeping the connection open.
  void neverAnswer(const QString& path);
  // Sends headers and then `chunk` every `interval`, without ever ending the body.
  void drip(const QString& path, const QByteArray& chunk = "<",
            std::chrono::milliseconds interval = std::chrono::milliseconds(200));
  // Sends `size` bytes of body; with announceLength false the body has no Content-Length and
  // ends only when the connection closes.
  void huge(const QString& path, qint64 size, bool announceLength = true);

  // Every request target received, in order (with queries).
  QStringList requests() const { return requests_; }
  int hits(const QString& path) const;

  // A port on which nothing listens: bound once, then released.
  static quint16 closedPort();

 private:
  enum class Kind { Answer, Redirect, Silent, Drip, Huge };
  struct Script {
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    QString location;
    std::chrono::milliseconds interval{0};
    qint64 size = 0;
    bool announceLength = true;
  };

  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void respond(QTcpSocket* socket, const QString& target);
  const Script* scriptFor(const QString& target) const;
  void startDrip(QTcpSocket* socket, const Script& script);
  void sendHuge(QTcpSocket* socket, const Script& script);

  QTcpServer server_;
  quint16 port_ = 0;
  QHash<QString, Script> scripts_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QStringList requests_;
};

}  // namespace lumiwand::testing
