#include <iterator>

#include "platform/SoundBank.h"
#include "tools/soundgen/Clash.h"
#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// Hits: heavier and longer than strikes, lower metal, a thump of the impact and a shower of
// sparks that crackles on after the ring.
constexpr ClashShape kHits[] = {
    // sec  baseHz decay  burst  colour              centre  burst thump  from crackle  secs flare
    // fade seed
    {1.00, 420, 0.35, 0.06, NoiseColour::kPink, 1800, 0.60, 0.55, 150, 0.35, 0.25, 0.45, 0.10,
     0x41701},
    {1.30, 310, 0.50, 0.08, NoiseColour::kBrown, 900, 0.70, 0.70, 120, 0.25, 0.40, 0.50, 0.12,
     0x41702},
    {0.85, 560, 0.28, 0.05, NoiseColour::kWhite, 2600, 0.55, 0.40, 180, 0.45, 0.20, 0.40, 0.10,
     0x41703},
    {1.50, 260, 0.60, 0.10, NoiseColour::kBrown, 700, 0.75, 0.80, 100, 0.30, 0.55, 0.55, 0.15,
     0x41704},
    {1.15, 380, 0.42, 0.07, NoiseColour::kPink, 1400, 0.65, 0.60, 140, 0.55, 0.35, 0.45, 0.12,
     0x41705},
};
static_assert(std::size(kHits) == static_cast<std::size_t>(kHitSounds.count),
              "one shape per hit of the bank");
constexpr double kPeakDbfs = -6.0;

}  // namespace

Signal makeHit(int variant) {
  Signal out = makeClash(kHits[static_cast<std::size_t>(variant) % std::size(kHits)]);
  normalisePeak(out, kPeakDbfs);
  return out;
}

}  // namespace lumiwand::soundgen
