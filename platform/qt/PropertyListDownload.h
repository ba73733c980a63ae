#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <optional>
#include <string>

#include "platform/PropertyList.h"
#include "platform/qt/PropertyListReader.h"

namespace lumiwand::qt {

// The bounds of one download. The defaults are the ones the application uses; tests may
// shorten the times to exercise the same paths quickly.
struct DownloadLimits {
  // No byte moved for this long: the transfer is given up.
  std::chrono::milliseconds transferTimeout{10'000};
  // However slowly the bytes trickle in, the whole call ends by then.
  std::chrono::milliseconds overallDeadline{20'000};
  qint64 maxBodyBytes = static_cast<qint64>(kMaxPropertyListBytes);
  int maxRedirects = 5;
};

// Whether a download that reached `from` may follow a redirect to `to`: only to http or https,
// and never from https down to plain http (that would hand the answer to anyone on the path).
bool isRedirectAllowed(const QUrl& from, const QUrl& to);

// GETs an http or https URL and answers its body, or nullopt on any failure: another scheme, no
// connection, a status other than 2xx, a timeout, a body over the cap, too many or refused
// redirects. Waits in a local event loop that keeps timers and repaint running but holds back
// user input. Needs a QCoreApplication.
std::optional<QByteArray> downloadBody(const QUrl& url, const DownloadLimits& limits = {});

// downloadBody followed by parsePropertyList.
std::optional<PlistValue> downloadPropertyList(const std::string& url,
                                               const DownloadLimits& limits = {});

}  // namespace lumiwand::qt
