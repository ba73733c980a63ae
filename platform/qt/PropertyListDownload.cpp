#include "platform/qt/PropertyListDownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace lumiwand::qt {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kFirstNonSuccessStatus = 300;

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

bool isHttps(const QUrl& url) { return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0; }

// Everything one transfer needs to decide, while it runs, whether to go on.
class Transfer {
 public:
  Transfer(QNetworkReply* reply, const QUrl& start, const DownloadLimits& limits)
      : reply_(reply), current_(start), limits_(limits) {
    QObject::connect(reply_, &QNetworkReply::redirected, reply_,
                     [this](const QUrl& to) { onRedirected(to); });
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] { onMetaData(); });
    QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { onReadyRead(); });
  }

  bool refused() const { return refused_; }
  QByteArray takeBody() { return std::move(body_); }

 private:
  void refuse() {
    refused_ = true;
    reply_->abort();
  }

  void onRedirected(const QUrl& to) {
    const QUrl next = current_.resolved(to);
    if (++redirects_ > limits_.maxRedirects || !isRedirectAllowed(current_, next)) {
      refuse();
      return;
    }
    current_ = next;
  }

  // A server that announces a body over the cap is not worth reading at all.
  void onMetaData() {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes) refuse();
  }

  void onReadyRead() {
    if (refused_) return;
    body_ += reply_->readAll();
    if (body_.size() > limits_.maxBodyBytes) refuse();
  }

  QNetworkReply* reply_;
  QUrl current_;
  DownloadLimits limits_;
  QByteArray body_;
  int redirects_ = 0;
  bool refused_ = false;
};

}  // namespace

bool isRedirectAllowed(const QUrl& from, const QUrl& to) {
  if (!to.isValid() || !isWebScheme(to)) return false;
  return !(isHttps(from) && !isHttps(to));
}

std::optional<QByteArray> downloadBody(const QUrl& url, const DownloadLimits& limits) {
  if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty()) return std::nullopt;

  QNetworkAccessManager network;
  QNetworkRequest request(url);
  // Qt itself already refuses https -> http under this policy; the Transfer checks every hop
  // again with our own rule. (The user-verified policy is not used: in Qt 6.4 each approval
  // is delivered once per earlier redirect, so a chain of redirects multiplies the requests.)
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(limits.maxRedirects);
  request.setTransferTimeout(static_cast<int>(limits.transferTimeout.count()));

  QNetworkReply* reply = network.get(request);
  Transfer transfer(reply, url, limits);

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline.start(limits.overallDeadline);
  // The reply may already be over (a refused redirect, an invalid host) before the loop runs.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  deadline.stop();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool ok = !transfer.refused() && reply->error() == QNetworkReply::NoError &&
                  status >= kFirstSuccessStatus && status < kFirstNonSuccessStatus;
  QByteArray body = transfer.takeBody();
  if (ok) body += reply->readAll();
  if (!ok || body.size() > limits.maxBodyBytes) return std::nullopt;
  return body;
}

std::optional<PlistValue> downloadPropertyList(const std::string& url,
                                               const DownloadLimits& limits) {
  auto body = downloadBody(QUrl(QString::fromStdString(url), QUrl::StrictMode), limits);
  if (!body) return std::nullopt;
  return parsePropertyList(
      std::string_view(body->constData(), static_cast<std::size_t>(body->size())));
}

}  // namespace lumiwand::qt
