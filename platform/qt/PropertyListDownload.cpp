#include "platform/qt/PropertyListDownload.h"

#include <QMetaObject>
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

// Hands an answer over from the event loop, outside the network's own signal, so that whatever
// the answer starts (a modal alert) never runs inside it. Dropped when `owner` is gone first.
void answerLater(QObject* owner, const BodyReply& done, std::optional<QByteArray> body) {
  QMetaObject::invokeMethod(
      owner, [done, body = std::move(body)] { done(body); }, Qt::QueuedConnection);
}

// One download in flight: decides, while it runs, whether to go on, and answers once. It has a
// network of its own, which goes with it: a connection that a hostile server keeps feeding
// (an endless header line, which Qt reads on after an abort) is closed with it, so nothing is
// read once the answer is given.
class Transfer : public QObject {
 public:
  Transfer(const QNetworkRequest& request, const DownloadLimits& limits, BodyReply done,
           QObject* owner)
      : QObject(owner),
        network_(new QNetworkAccessManager(this)),
        reply_(network_->get(request)),
        current_(request.url()),
        limits_(limits),
        done_(std::move(done)) {
    // Qt buffers no more than the cap (plus the byte that shows the body is over it) before
    // this transfer reads it: a body that never ends waits in the server, not in memory.
    reply_->setReadBufferSize(limits_.maxBodyBytes + 1);
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& to) { onRedirected(to); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onMetaData(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, reply_, &QNetworkReply::abort);
    deadline_.start(limits_.overallDeadline);
    // The reply may be over already (an invalid host); its answer still comes from the loop.
    if (reply_->isFinished()) {
      QMetaObject::invokeMethod(
          this, [this] { onFinished(); }, Qt::QueuedConnection);
    }
  }

  ~Transfer() override {
    if (reply_ == nullptr) return;
    // The owner is going away: stop listening first, so the abort answers nobody.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }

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
    body_ += reply_->read(limits_.maxBodyBytes + 1 - body_.size());
    if (body_.size() > limits_.maxBodyBytes) refuse();
  }

  void onFinished() {
    if (reply_ == nullptr) return;
    deadline_.stop();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !refused_ && reply_->error() == QNetworkReply::NoError &&
                    status >= kFirstSuccessStatus && status < kFirstNonSuccessStatus;
    if (ok) body_ += reply_->read(limits_.maxBodyBytes + 1 - body_.size());
    std::optional<QByteArray> answer;
    if (ok && body_.size() <= limits_.maxBodyBytes) answer = std::move(body_);

    reply_->disconnect(this);
    reply_->deleteLater();
    reply_ = nullptr;
    network_->clearConnectionCache();
    answerLater(parent(), done_, std::move(answer));
    deleteLater();
  }

  QNetworkAccessManager* network_;
  QNetworkReply* reply_;
  QUrl current_;
  DownloadLimits limits_;
  BodyReply done_;
  QTimer deadline_;
  QByteArray body_;
  int redirects_ = 0;
  bool refused_ = false;
};

}  // namespace

bool isRedirectAllowed(const QUrl& from, const QUrl& to) {
  if (!to.isValid() || !isWebScheme(to)) return false;
  return !(isHttps(from) && !isHttps(to));
}

PropertyListDownloader::PropertyListDownloader(DownloadLimits limits) : limits_(limits) {}

PropertyListDownloader::~PropertyListDownloader() = default;

void PropertyListDownloader::fetchBody(const QUrl& url, BodyReply done) {
  if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty()) {
    answerLater(&transfers_, done, std::nullopt);
    return;
  }
  QNetworkRequest request(url);
  // Qt itself already refuses https -> http under this policy; the Transfer checks every hop
  // again with our own rule. (The user-verified policy is not used: in Qt 6.4 each approval
  // is delivered once per earlier redirect, so a chain of redirects multiplies the requests.)
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(limits_.maxRedirects);
  request.setTransferTimeout(static_cast<int>(limits_.transferTimeout.count()));
  new Transfer(request, limits_, std::move(done), &transfers_);
}

void PropertyListDownloader::fetchPropertyList(const std::string& url, PropertyListReply done) {
  fetchBody(QUrl(QString::fromStdString(url), QUrl::StrictMode),
            [done = std::move(done)](const std::optional<QByteArray>& body) {
              if (!body) {
                done(std::nullopt);
                return;
              }
              done(parsePropertyList(
                  std::string_view(body->constData(), static_cast<std::size_t>(body->size()))));
            });
}

}  // namespace lumiwand::qt
