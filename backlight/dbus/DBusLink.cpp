#include "backlight/dbus/DBusLink.h"

#include <QDBusError>
#include <QDBusMessage>
#include <atomic>
#include <cerrno>

namespace lumiwand {
namespace {

// Long enough for a service that reads sysfs; short enough that a silent one is noticed soon
// and a quitting app is not kept waiting.
constexpr int kCallTimeoutMs = 500;

// What a refusal means for the light: no answer (ETIMEDOUT), busy (EBUSY) or one of the errno
// kinds of failure.
int errnoFor(const QDBusError& error) {
  switch (error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
      return ETIMEDOUT;
    case QDBusError::AccessDenied:
      return EACCES;
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected:
      return ENODEV;
    case QDBusError::InvalidArgs:
      return EINVAL;
    default:
      break;
  }
  // systemd services name errno values as System.Error.E<NAME>.
  if (error.name() == QLatin1String("System.Error.EBUSY")) return EBUSY;
  if (error.name() == QLatin1String("System.Error.EPERM")) return EPERM;
  if (error.name() == QLatin1String("System.Error.EACCES")) return EACCES;
  if (error.name() == QLatin1String("System.Error.ENOENT")) return ENOENT;
  if (error.name() == QLatin1String("System.Error.ENODEV")) return ENODEV;
  return EIO;
}

QString uniqueConnectionName() {
  static std::atomic<unsigned> counter{0};
  return QStringLiteral("lumiwand-light-%1").arg(counter.fetch_add(1));
}

QDBusConnection connectTo(const std::string& address, const QString& privateName) {
  if (address.empty()) return QDBusConnection::systemBus();
  return QDBusConnection::connectToBus(QString::fromStdString(address), privateName);
}

}  // namespace

DBusLink::DBusLink(const std::string& address)
    : privateName_(address.empty() ? QString() : uniqueConnectionName()),
      connection_(connectTo(address, privateName_)) {}

DBusLink::~DBusLink() {
  if (!privateName_.isEmpty()) QDBusConnection::disconnectFromBus(privateName_);
}

bool DBusLink::isConnected() const { return connection_.isConnected(); }

LightStatus DBusLink::call(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& arguments,
                           QVariantList* reply) {
  if (!connection_.isConnected()) {
    return LightStatus::error(ENODEV, "no D-Bus connection");
  }
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  const QDBusMessage answer = connection_.call(message, QDBus::Block, kCallTimeoutMs);
  if (answer.type() == QDBusMessage::ReplyMessage) {
    if (reply) *reply = answer.arguments();
    return LightStatus::success();
  }
  const QDBusError error(answer);
  const std::string detail =
      (method + QLatin1String(": ") + error.name() + QLatin1String(": ") + error.message())
          .toStdString();
  return LightStatus::error(errnoFor(error), detail);
}

}  // namespace lumiwand
