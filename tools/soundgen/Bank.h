#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/Signal.h"

namespace lumiwand::soundgen {

struct BankSound {
  std::string name;
  Signal samples;
};

// The 20 sounds of the bank, by the names the application looks them up by.
std::vector<BankSound> makeBank();

}  // namespace lumiwand::soundgen
