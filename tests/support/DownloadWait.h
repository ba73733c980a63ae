#pragma once

#include <QEventLoop>
#include <optional>
#include <string>

#include "platform/qt/PropertyListDownload.h"

namespace lumiwand::testing {

// One download, waited for in a local event loop: a convenience for tests that are about what
// comes back, not about when. The app itself never waits like this.
inline std::optional<PlistValue> waitForPropertyList(const std::string& url,
                                                     const qt::DownloadLimits& limits = {}) {
  qt::PropertyListDownloader downloader(limits);
  std::optional<std::optional<PlistValue>> answer;
  QEventLoop loop;
  downloader.fetchPropertyList(url, [&](const std::optional<PlistValue>& list) {
    answer = list;
    loop.quit();
  });
  // Every answer comes from the event loop, so none can have come yet.
  if (!answer) loop.exec();
  return answer.value_or(std::nullopt);
}

}  // namespace lumiwand::testing
