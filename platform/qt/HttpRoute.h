#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

namespace lumiwand::qt {

// How one GET reaches its server: straight, through a SOCKS5 proxy or an HTTP tunnel (both
// carried by the socket), or by asking a plain HTTP proxy for the absolute address. The proxy is
// the one Qt's own network access would take for the address: the application's proxy or proxy
// factory, which follows the system's settings where Qt is built to.
struct HttpRoute {
  QNetworkProxy socketProxy{QNetworkProxy::NoProxy};
  QString host;
  quint16 port = 0;
  bool encrypted = false;
  QByteArray requestTarget;
  QByteArray proxyAuthorization;
};

// `url` is a valid http or https address with a host.
HttpRoute routeFor(const QUrl& url);

// The whole request: one GET that asks for the body as it is (no content coding) and for the
// connection to close after it, so that the answer ends where the connection does.
QByteArray requestFor(const QUrl& url, const HttpRoute& route);

}  // namespace lumiwand::qt
