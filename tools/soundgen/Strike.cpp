#include <iterator>

#include "platform/SoundBank.h"
#include "tools/soundgen/Clash.h"
#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// Strikes: short, bright clashes that ring for a moment and are gone.
constexpr ClashShape kStrikes[] = {
    // sec  baseHz decay  burst  colour              centre  burst thump  from crackle  secs flare
    // fade seed
    {0.42, 880, 0.09, 0.018, NoiseColour::kWhite, 4500, 0.55, 0.0, 0, 0.0, 0.0, 0.35, 0.05,
     0x57121},
    {0.50, 1240, 0.12, 0.025, NoiseColour::kPink, 3200, 0.45, 0.0, 0, 0.15, 0.05, 0.30, 0.06,
     0x57122},
    {0.36, 690, 0.07, 0.012, NoiseColour::kWhite, 6000, 0.65, 0.0, 0, 0.0, 0.0, 0.40, 0.05,
     0x57123},
};
static_assert(std::size(kStrikes) == static_cast<std::size_t>(kStrikeSounds.count),
              "one shape per strike of the bank");
constexpr double kPeakDbfs = -6.0;

}  // namespace

Signal makeStrike(int variant) {
  Signal out = makeClash(kStrikes[static_cast<std::size_t>(variant) % std::size(kStrikes)]);
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace lumiwand::soundgen
