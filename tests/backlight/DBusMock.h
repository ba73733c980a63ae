#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <string>
#include <vector>

namespace lumiwand::testing {

// A dbus-daemon of the test's own, stopped when the object goes.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool isRunning() const { return pid_ > 0; }
  const std::string& address() const { return address_; }
  // The test's own connection, for driving the mocks and looking at what they saw.
  QDBusConnection connection() const;
  bool waitForName(const QString& name) const;

 private:
  std::string address_;
  pid_t pid_ = -1;
  QString connectionName_;
};

// A python3-dbusmock service on a private bus; stopped when the object goes.
class DBusMockService {
 public:
  // Arguments after `python3 -m dbusmock --session`, e.g. {"-t", "logind"}.
  DBusMockService(const PrivateBus& bus, const QString& busName,
                  const std::vector<std::string>& arguments);
  ~DBusMockService();
  DBusMockService(const DBusMockService&) = delete;
  DBusMockService& operator=(const DBusMockService&) = delete;

  bool isRunning() const { return ready_; }
  void stop();

  // Calls a method of the mock's control interface (org.freedesktop.DBus.Mock) on an object;
  // answers the reply's arguments, or fails the running test.
  QVariantList control(const QString& path, const QString& method, const QVariantList& arguments);
  // Adds (or replaces) a method whose body is Python run by the mock.
  void addMethod(const QString& path, const QString& interface, const QString& name,
                 const QString& inSignature, const QString& outSignature, const QString& code);
  // Calls any method of the mocked service.
  QVariantList call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments = {});

 private:
  const PrivateBus& bus_;
  QString busName_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// What a test records inside a mock: an 'as' list kept on the mock object under `key`.
QString recordCode(const QString& key, const QString& pythonValue);
QString recordedCode(const QString& key);
QStringList asStringList(const QVariantList& reply);

}  // namespace lumiwand::testing
