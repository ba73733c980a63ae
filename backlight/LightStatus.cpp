#include "backlight/LightStatus.h"

#include <system_error>

#include "platform/Log.h"
#include "platform/OneLine.h"

namespace lumiwand {
namespace {

// The light's messages are one source: while it refuses the same way, they are quieted.
constexpr std::string_view kLightTopic = "light";

}  // namespace

std::string describeLightStatus(const LightStatus& status) {
  // Status 0 is no error of its own (nothing was found to fail), so it gets no error wording.
  std::string text =
      status.code == 0 ? std::string() : std::generic_category().message(status.code) + " ";
  text += "(" + std::to_string(status.code) + ")";
  if (!status.detail.empty()) {
    text += ": " + status.detail;
  }
  // A line per message: a back-end's own words must not break it in two.
  return oneLine(text);
}

void lightError(LogSink& out, std::string_view text, const LightStatus& status) {
  const std::string line = std::string(text) + ' ' + describeLightStatus(status);
  out.write({LogLevel::kWarning, LogStream::kStandardError, kLightTopic, line});
}

}  // namespace lumiwand
