#pragma once

#include <string_view>

namespace lumiwand {

// Orders two version texts: -1 when own is older than latest, 0 when they are the same release,
// 1 when own is newer. Letters compare case-blind (1.0B1 equals 1.0b1); a run of digits compares
// by its value, so 1.10 is newer than 1.9 and 1.02 equals 1.2; any other character compares
// one by one; when one text is the beginning of the other, the shorter one is older.
int compareVersions(std::string_view own, std::string_view latest);

}  // namespace lumiwand
