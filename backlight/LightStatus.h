#pragma once

#include <cerrno>
#include <string>
#include <string_view>

namespace lumiwand {

class LogSink;

// The outcome of one request to a light controller: 0 when it was taken, otherwise an errno
// value. D-Bus failures are mapped onto errno values too, so that every back-end speaks the
// same language: EBUSY when the device or service refused for now, ETIMEDOUT when it gave no
// answer in time. Both are "busy" to the callers; only the silence makes the light back off.
struct LightStatus {
  int code = 0;
  std::string detail;  // what the back-end said, e.g. a D-Bus error name and message

  bool ok() const { return code == 0; }
  bool busy() const { return code == EBUSY || code == ETIMEDOUT; }
  bool unanswered() const { return code == ETIMEDOUT; }

  static LightStatus success() { return {}; }
  static LightStatus error(int errnoValue, std::string why = {}) {
    return {errnoValue, std::move(why)};
  }
};

// The platform's description of a status: its message, its number and what the back-end said.
std::string describeLightStatus(const LightStatus& status);

// Writes one line on standard error: the text, then the description of the status (the light's
// error helper).
void lightError(LogSink& out, std::string_view text, const LightStatus& status);

}  // namespace lumiwand
