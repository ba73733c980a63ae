#include "platform/qt/SystemLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace lumiwand::qt {
namespace {

constexpr const char* kSyslogIdent = "lumiwand";
constexpr const char* kStandardErrorPrefix = "lumiwand: ";

void openSyslogOnce() {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog(kSyslogIdent, LOG_PID, LOG_USER); });
}

}  // namespace

void writeStandardError(const std::string& line) {
  const std::string whole = line + '\n';
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

void writeSystemLog(const std::string& line) {
  openSyslogOnce();
  syslog(LOG_INFO, "%s", line.c_str());
  writeStandardError(kStandardErrorPrefix + line);
}

}  // namespace lumiwand::qt
