/*
 * Starts a private dbus-daemon and python-dbusmock services as child processes and talks to them
 * over Qt's D-Bus. The bus comes first: its address is read from the daemon's output, handed to
 * each mock through the environment and used for the test's own connection. A mock counts as ready
 * once its name is registered on that bus. Tests then shape it by sending Python code for its
 * methods, and the last helpers here build the code that records calls and reads them back.
 */
#include "tests/backlight/DBusMock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <array>
#include <cstdio>
#include <string_view>

#include "tests/backlight/Polling.h"

extern char** environ;

namespace lumiwand::testing {
namespace {

constexpr char kMockInterface[] = "org.freedesktop.DBus.Mock";
constexpr std::string_view kBusVariable = "DBUS_SESSION_BUS_ADDRESS=";
// Well above the two seconds a stalled mock method sleeps, since a call from the test may have to
// queue behind it.
constexpr int kControlTimeoutMs = 10000;
// Python and dbusmock take a while to start on a loaded machine.
constexpr std::chrono::seconds kStartDeadline{30};
constexpr std::chrono::seconds kStopDeadline{10};

std::string readLine(FILE* in) {
  std::array<char, 512> buffer{};
  if (!std::fgets(buffer.data(), buffer.size(), in)) return {};
  std::string line = buffer.data();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void stopProcess(pid_t pid) {
  // Matters for more than tidiness: kill() with 0 or -1 would signal the test's own process group
  // or every process it may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // With WNOHANG, waitpid gives 0 while the child runs. Its pid means it was reaped and -1 that
  // there is nothing to wait for, and both end the wait.
  const bool ended =
      eventually([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(kStopDeadline));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace

PrivateBus::PrivateBus() {
  // A child of ours (no --fork), so the test reaps it; it prints its address once it listens.
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the programs started; the daemon gets only the copy
  // made on its standard output.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::array<char*, 5> argv{const_cast<char*>("/usr/bin/dbus-daemon"),
                            const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                            const_cast<char*>("--print-address=1"), nullptr};
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    // The pid is not to be relied on after a failed spawn, so it is reset to keep the destructor
    // from signalling a stranger.
    pid_ = -1;
    return;
  }
  FILE* out = ::fdopen(fds[0], "r");
  if (out) {
    // Blocks until the daemon prints a line or exits. The parent has closed its own write end, so
    // a daemon that dies gives end of file, and an empty address, instead of a hang.
    address_ = readLine(out);
    (void)std::fclose(out);
  } else {
    ::close(fds[0]);
  }
  if (address_.empty()) {
    stopProcess(pid_);
    pid_ = -1;
    return;
  }
  // Qt keeps connections by name for the whole process, and each test has a new bus, so a reused
  // name could hand back a connection to an old one.
  static int counter = 0;
  connectionName_ = QStringLiteral("test-control-%1").arg(++counter);
  QDBusConnection::connectToBus(QString::fromStdString(address_), connectionName_);
}

PrivateBus::~PrivateBus() {
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
  stopProcess(pid_);
}

QDBusConnection PrivateBus::connection() const { return QDBusConnection(connectionName_); }

bool PrivateBus::waitForName(const QString& name) const {
  QDBusConnection bus = connection();
  // Without a connection, interface() is null and the check stays false until the deadline passes.
  return eventually(
      [&] { return bus.interface() && bus.interface()->isServiceRegistered(name).value(); },
      std::chrono::duration_cast<std::chrono::milliseconds>(kStartDeadline));
}

DBusMockService::DBusMockService(const PrivateBus& bus, const QString& busName,
                                 const std::vector<std::string>& arguments)
    : bus_(bus), busName_(busName) {
  std::vector<std::string> words{"/usr/bin/python3", "-m", "dbusmock", "--session"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into the strings of words, which must not change or go away before the
  // spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    // The inherited address is dropped, so the mock joins the private bus and not the desktop's
    // session.
    if (!std::string_view(*entry).starts_with(kBusVariable)) environment.push_back(*entry);
  }
  environment.push_back(std::string(kBusVariable) + bus.address());
  // Pointers are taken only when the list is complete, as a later push_back could move the
  // strings.
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The mock logs every call on standard output; its errors stay on standard error.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  ready_ = bus.waitForName(busName);
}

DBusMockService::~DBusMockService() { stop(); }

void DBusMockService::stop() {
  stopProcess(pid_);
  // Makes a second stop harmless: a test may stop the service itself and the destructor then does
  // so again.
  pid_ = -1;
  ready_ = false;
}

QVariantList DBusMockService::call(const QString& path, const QString& interface,
                                   const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(busName_, path, interface, method);
  message.setArguments(arguments);
  const QDBusMessage reply = bus_.connection().call(message, QDBus::Block, kControlTimeoutMs);
  // A failed call marks the test as failed but does not end it, so callers still get a list and
  // must cope with an empty one.
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
      << method.toStdString() << ": " << reply.errorMessage().toStdString();
  return reply.arguments();
}

QVariantList DBusMockService::control(const QString& path, const QString& method,
                                      const QVariantList& arguments) {
  return call(path, QString::fromLatin1(kMockInterface), method, arguments);
}

void DBusMockService::addMethod(const QString& path, const QString& interface, const QString& name,
                                const QString& inSignature, const QString& outSignature,
                                const QString& code) {
  // Adding a method under a name that exists replaces it, which is how tests change a running
  // mock. The code finds its arguments in args and answers through ret.
  control(path, QStringLiteral("AddMethod"), {interface, name, inSignature, outSignature, code});
}

QString recordCode(const QString& key, const QString& pythonValue) {
  // The key "writes" and the value 'get' give self.writes = getattr(self, 'writes', []) + ['get'],
  // so the first call needs no list set up. Both parts are filled in one pass, which leaves
  // percent signs in the value alone.
  return QStringLiteral("self.%1 = getattr(self, '%1', []) + [%2]").arg(key, pythonValue);
}

QString recordedCode(const QString& key) {
  // The signature is spelled out because Python's D-Bus library can't work out the element type of
  // an empty list.
  return QStringLiteral("ret = dbus.Array(getattr(self, '%1', []), signature='s')").arg(key);
}

QStringList asStringList(const QVariantList& reply) {
  if (reply.isEmpty()) return {};
  return qdbus_cast<QStringList>(reply.front());
}

}  // namespace lumiwand::testing
