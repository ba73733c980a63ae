#pragma once

#include <string>

namespace lumiwand::qt {

// One system-log line: to syslog (ident "lumiwand", facility user, level info) and to standard
// error as "lumiwand: " followed by the text, so the text always stands whole at the end. The
// text is data, never a format.
void writeSystemLog(const std::string& line);

// One line on standard error, exactly as given.
void writeStandardError(const std::string& line);

}  // namespace lumiwand::qt
