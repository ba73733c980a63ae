#include "platform/qt/PropertyListDownload.h"

#include <QMetaObject>
#include <QTimer>

#include "platform/qt/HttpGet.h"

namespace lumiwand::qt {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kFirstNonSuccessStatus = 300;

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

bool isHttps(const QUrl& url) { return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0; }

bool isRedirect(int status) {
  switch (status) {
    case 301:  // Moved Permanently
    case 302:  // Found
    case 303:  // See Other
    case 307:  // Temporary Redirect
    case 308:  // Permanent Redirect
      return true;
    default:
      return false;
  }
}

// Hands an answer over from the event loop, outside the network's own signal, so that whatever
// the answer starts (a modal alert) never runs inside it. Dropped when `owner` is gone first.
void answerLater(QObject* owner, const BodyReply& done, std::optional<QByteArray> body) {
  QMetaObject::invokeMethod(
      owner, [done, body = std::move(body)] { done(body); }, Qt::QueuedConnection);
}

// One download in flight, over its redirects: a GET at a time, each on a connection of its own
// that is closed the moment its answer is known or a cap is passed. Answers once; the deadline
// covers every hop, whatever the servers do.
class Transfer : public QObject {
 public:
  Transfer(const QUrl& url, const DownloadLimits& limits, BodyReply done, QObject* owner)
      : QObject(owner), limits_(limits), done_(std::move(done)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    deadline_.start(limits_.overallDeadline);
    get(url);
  }

 private:
  void get(const QUrl& url) {
    current_ = url;
    const ResponseCaps caps{.maxLineBytes = limits_.maxHeaderLineBytes,
                            .maxHeadBytes = limits_.maxHeaderBytes,
                            .maxBodyBytes = limits_.maxBodyBytes};
    hop_ = new HttpGet(
        url, caps, limits_.transferTimeout,
        [this](std::optional<HttpAnswer> answer) { onAnswer(std::move(answer)); }, this);
  }

  void onAnswer(std::optional<HttpAnswer> answer) {
    hop_->deleteLater();
    hop_ = nullptr;
    if (answer && isRedirect(answer->status) && !answer->location.isEmpty()) {
      const QUrl next = current_.resolved(QUrl::fromEncoded(answer->location));
      if (++redirects_ > limits_.maxRedirects || !isRedirectAllowed(current_, next)) {
        return finish(std::nullopt);
      }
      return get(next);
    }
    const bool ok =
        answer && answer->status >= kFirstSuccessStatus && answer->status < kFirstNonSuccessStatus;
    finish(ok ? std::optional<QByteArray>(std::move(answer->body)) : std::nullopt);
  }

  void finish(std::optional<QByteArray> answer) {
    deadline_.stop();
    // Whatever hop is still under way is closed with it, unread.
    delete hop_;
    hop_ = nullptr;
    answerLater(parent(), done_, std::move(answer));
    deleteLater();
  }

  DownloadLimits limits_;
  BodyReply done_;
  QTimer deadline_;
  QUrl current_;
  HttpGet* hop_ = nullptr;
  int redirects_ = 0;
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
  new Transfer(url, limits_, std::move(done), &transfers_);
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
