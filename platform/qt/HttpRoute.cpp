#include "platform/qt/HttpRoute.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace lumiwand::qt {
namespace {

constexpr quint16 kHttpPort = 80;
constexpr quint16 kHttpsPort = 443;

bool isHttps(const QUrl& url) { return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0; }

// The first proxy Qt offers that can carry this address, as Qt's network access picks it. A
// caching proxy can only fetch plain http for us; an https address needs a tunnel.
QNetworkProxy proxyFor(const QUrl& url) {
  for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
    switch (proxy.type()) {
      case QNetworkProxy::NoProxy:
      case QNetworkProxy::Socks5Proxy:
      case QNetworkProxy::HttpProxy:
        return proxy;
      case QNetworkProxy::HttpCachingProxy:
        if (!isHttps(url)) return proxy;
        break;
      case QNetworkProxy::DefaultProxy:
      case QNetworkProxy::FtpCachingProxy:
        break;
    }
  }
  return QNetworkProxy(QNetworkProxy::NoProxy);
}

QByteArray basicCredentials(const QNetworkProxy& proxy) {
  if (proxy.user().isEmpty()) return {};
  return "Basic " + (proxy.user() + u':' + proxy.password()).toUtf8().toBase64();
}

}  // namespace

HttpRoute routeFor(const QUrl& url) {
  HttpRoute route;
  route.encrypted = isHttps(url);
  route.host = url.host();
  route.port = static_cast<quint16>(url.port(route.encrypted ? kHttpsPort : kHttpPort));
  route.requestTarget =
      url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (route.requestTarget.isEmpty()) route.requestTarget = "/";

  const QNetworkProxy proxy = proxyFor(url);
  const bool plainHttpProxy = !route.encrypted && (proxy.type() == QNetworkProxy::HttpProxy ||
                                                   proxy.type() == QNetworkProxy::HttpCachingProxy);
  if (!plainHttpProxy) {
    route.socketProxy = proxy;
    return route;
  }
  // A plain address goes to the proxy as a whole, the way web proxies expect it, rather than
  // through a tunnel that many of them only open to port 443.
  route.host = proxy.hostName();
  route.port = proxy.port();
  route.requestTarget = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
  route.proxyAuthorization = basicCredentials(proxy);
  return route;
}

QByteArray requestFor(const QUrl& url, const HttpRoute& route) {
  QByteArray request = "GET " + route.requestTarget + " HTTP/1.1\r\n";
  request +=
      "Host: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() + "\r\n";
  if (!route.proxyAuthorization.isEmpty()) {
    request += "Proxy-Authorization: " + route.proxyAuthorization + "\r\n";
  }
  request +=
      "Accept: */*\r\n"
      "User-Agent: Mozilla/5.0\r\n"
      "Accept-Encoding: identity\r\n"
      "Connection: close\r\n"
      "\r\n";
  return request;
}

}  // namespace lumiwand::qt
