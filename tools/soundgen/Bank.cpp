#include "tools/soundgen/Bank.h"

#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

void addNumbered(std::vector<BankSound>& bank, const char* kind, int count, Signal (*make)(int)) {
  for (int i = 0; i < count; ++i) bank.push_back({kind + std::to_string(i), make(i)});
}

}  // namespace

std::vector<BankSound> makeBank() {
  std::vector<BankSound> bank;
  bank.push_back({"start0", makeStart()});
  bank.push_back({"idle0", makeHum()});
  bank.push_back({"on0", makePowerOn()});
  bank.push_back({"off0", makePowerOff()});
  addNumbered(bank, "swing", kSwingVariants, makeSwing);
  addNumbered(bank, "strike", kStrikeVariants, makeStrike);
  addNumbered(bank, "hit", kHitVariants, makeHit);
  return bank;
}

}  // namespace lumiwand::soundgen
