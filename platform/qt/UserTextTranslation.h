#pragma once

#include <QString>
#include <string>

namespace lumiwand::qt {

// A text the logic worded in English (platform/UserText.h), in the user's language: matched
// against the declared texts, its variable parts (file names, versions) carried over into the
// translation. A text no declared one matches, or one with no translation loaded, comes back
// unchanged, so English stays byte for byte what the logic wrote.
std::string translatedUserText(const std::string& english);
QString translatedUserQText(const std::string& english);

}  // namespace lumiwand::qt
