#pragma once

#include <QtGlobal>
#include <string>

namespace lumiwand::qt {

// One system-log line through the process's log: to syslog (ident "lumiwand", facility user,
// level info) and to standard error as "lumiwand: " followed by the text, so the text always
// stands whole at the end. The text is data, never a format, and is escaped on the way.
void writeSystemLog(const std::string& line);

// One line on standard error through the process's log, as given (escaped), every time.
void writeStandardError(const std::string& line);

// While it lives, Qt's own messages (a plugin's warning, the network's) take the process's log
// too, escaped and quieted like every other line, instead of Qt writing them to standard error.
class QtMessageRoute {
 public:
  QtMessageRoute();
  ~QtMessageRoute();
  QtMessageRoute(const QtMessageRoute&) = delete;
  QtMessageRoute& operator=(const QtMessageRoute&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace lumiwand::qt
