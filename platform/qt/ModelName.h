#pragma once

#include <string>

namespace lumiwand::qt {

// The machine's model name: the firmware's DMI product name, else the device tree's model
// (PowerPC and ARM machines), else empty. Trailing NULs and whitespace are stripped. `root` is
// prefixed to both paths so tests can point at a fake tree.
std::string readModelName(const std::string& root = "");

}  // namespace lumiwand::qt
