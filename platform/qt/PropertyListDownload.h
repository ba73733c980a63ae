#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/PropertyList.h"
#include "platform/qt/PropertyListReader.h"

namespace lumiwand::qt {

// The bounds of one download. The defaults are the ones the application uses; tests may
// shorten the times to exercise the same paths quickly.
struct DownloadLimits {
  // No byte moved for this long: the transfer is given up.
  std::chrono::milliseconds transferTimeout{10'000};
  // However slowly the bytes trickle in, the whole download ends by then.
  std::chrono::milliseconds overallDeadline{20'000};
  qint64 maxBodyBytes = static_cast<qint64>(kMaxPropertyListBytes);
  // A version service has a handful of short headers; these leave room for any real server.
  qint64 maxHeaderLineBytes = qint64{8} * 1024;
  qint64 maxHeaderBytes = qint64{64} * 1024;
  int maxRedirects = 5;
};

// Whether a download that reached `from` may follow a redirect to `to`: only to http or https,
// and never from https down to plain http (that would hand the answer to anyone on the path).
bool isRedirectAllowed(const QUrl& from, const QUrl& to);

using BodyReply = std::function<void(const std::optional<QByteArray>&)>;

// Downloads that run beside the event loop, never inside a loop of their own, so the window
// keeps taking clicks and keys while they wait. Every answer comes from the event loop, after
// the call that started it has returned. Destroying the downloader aborts what is in flight and
// drops those answers. Needs a QCoreApplication; lives on its thread.
class PropertyListDownloader {
 public:
  explicit PropertyListDownloader(DownloadLimits limits = {});
  ~PropertyListDownloader();
  PropertyListDownloader(const PropertyListDownloader&) = delete;
  PropertyListDownloader& operator=(const PropertyListDownloader&) = delete;

  // GETs an http or https URL and answers its body, or nullopt on any failure: another scheme,
  // no connection, a status other than 2xx, a timeout, a head or body over its cap, too many or
  // refused redirects.
  void fetchBody(const QUrl& url, BodyReply done);

  // fetchBody followed by parsePropertyList.
  void fetchPropertyList(const std::string& url, PropertyListReply done);

 private:
  DownloadLimits limits_;
  // The parent of every transfer in flight; declared last so that it goes first.
  QObject transfers_;
};

}  // namespace lumiwand::qt
