#include "backlight/LightStatus.h"

#include <ostream>
#include <system_error>

namespace lumiwand {

std::string describeLightStatus(const LightStatus& status) {
  // Status 0 is no error of its own (nothing was found to fail), so it gets no error wording.
  std::string text =
      status.code == 0 ? std::string() : std::generic_category().message(status.code) + " ";
  text += "(" + std::to_string(status.code) + ")";
  if (!status.detail.empty()) {
    text += ": " + status.detail;
  }
  // A line per message: a back-end's own words must not break it in two.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void lightError(std::ostream& out, std::string_view text, const LightStatus& status) {
  out << text << ' ' << describeLightStatus(status) << '\n' << std::flush;
}

}  // namespace lumiwand
