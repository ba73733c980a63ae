/*
 * Turns the application's own lines and Qt's messages into entries of the process's log, with
 * routeQtMessage standing in as Qt's handler for as long as a QtMessageRoute lives.
 */
#include "platform/qt/SystemLog.h"

#include <QString>

#include "platform/Log.h"

namespace lumiwand::qt {
namespace {

// Start-up refusals and notices of the application object itself.
constexpr std::string_view kApplicationTopic = "application";
constexpr std::string_view kQtTopic = "qt";

LogLevel levelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return LogLevel::kDebug;
    case QtInfoMsg:
      return LogLevel::kInfo;
    case QtWarningMsg:
      return LogLevel::kWarning;
    case QtCriticalMsg:
    // A fatal message is logged as an error here; Qt itself ends the program once the handler
    // returns.
    case QtFatalMsg:
      return LogLevel::kError;
  }
  return LogLevel::kWarning;
}

void routeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Applies Qt's message pattern, so whatever context the pattern asks for is in the line.
  const std::string line = qFormatLogMessage(type, context, message).toStdString();
  processLog().write({levelOf(type), LogStream::kStandardError, kQtTopic, line});
}

}  // namespace

void writeStandardError(const std::string& line) {
  processLog().write(
      {LogLevel::kError, LogStream::kStandardError, kApplicationTopic, line, Repeats::kWriteEach});
}

void writeSystemLog(const std::string& line) {
  processLog().write({LogLevel::kInfo, LogStream::kSystemLog, kApplicationTopic, line});
}

QtMessageRoute::QtMessageRoute() : previous_(qInstallMessageHandler(routeQtMessage)) {}

// Puts back the handler found at construction, so nested routes must end in reverse order.
QtMessageRoute::~QtMessageRoute() { qInstallMessageHandler(previous_); }

}  // namespace lumiwand::qt
