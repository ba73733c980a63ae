#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/Signal.h"

namespace lumiwand::soundgen {

struct BankSound {
  std::string name;
  Signal samples;
};

// Every sound of the bank (platform/SoundBank.h), by the names the application looks them up
// by, in the order of kSoundBankNames.
std::vector<BankSound> makeBank();

}  // namespace lumiwand::soundgen
