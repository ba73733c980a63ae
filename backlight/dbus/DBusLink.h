#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <string>

#include "backlight/LightStatus.h"

namespace lumiwand {

// One D-Bus connection for a light back-end, and blocking calls on it bounded by a timeout.
// The light's worker thread makes them, so a slow service holds up only that thread; opening a
// back-end makes a few on the opening thread, once per process.
class DBusLink {
 public:
  // An empty address means the system bus.
  explicit DBusLink(const std::string& address);
  ~DBusLink();

  DBusLink(const DBusLink&) = delete;
  DBusLink& operator=(const DBusLink&) = delete;

  bool isConnected() const;

  // Calls a method and answers its status; its reply arguments land in `reply` if given.
  LightStatus call(const QString& service, const QString& path, const QString& interface,
                   const QString& method, const QVariantList& arguments,
                   QVariantList* reply = nullptr);

 private:
  QString privateName_;  // set when this link opened a connection of its own
  QDBusConnection connection_;
};

}  // namespace lumiwand
