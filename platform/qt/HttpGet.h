#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/qt/HttpResponseParser.h"

class QSslSocket;

namespace lumiwand::qt {

// What a server answered to one GET: its status, where it redirects to, and the body of a 2xx
// answer (any other answer is cut off after its head).
struct HttpAnswer {
  int status = 0;
  QByteArray location;
  QByteArray body;
};

using HttpAnswerReply = std::function<void(std::optional<HttpAnswer>)>;

// One GET on a connection of its own, which it closes the moment it has its answer or a cap is
// passed: nothing more is read from a server that would go on sending. Answers once, from the
// event loop: an answer, or nullopt when the connection fails, the server falls silent for
// `idleTimeout`, the response breaks a cap or is malformed, or a certificate does not verify
// against the system's authorities. Destroying it closes the connection and drops the answer.
class HttpGet : public QObject {
 public:
  HttpGet(const QUrl& url, const ResponseCaps& caps, std::chrono::milliseconds idleTimeout,
          HttpAnswerReply done, QObject* parent);
  ~HttpGet() override;
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

 private:
  void onConnected();
  void onReadyRead();
  void onClosed();
  void decide();
  void answer(std::optional<HttpAnswer> answer);
  void closeConnection();

  HttpResponseParser parser_;
  HttpAnswerReply done_;
  QByteArray request_;
  QByteArray slice_;
  QSslSocket* socket_;
  QTimer idle_;
};

}  // namespace lumiwand::qt
