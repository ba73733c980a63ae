/*
 * Builds the sound bank by walking its table of kinds and running the matching recipe once for
 * each variant. The two tables are joined by kind name at compile time, so a kind without a usable
 * recipe stops the build. That check is what lets the builder use the lookup's result without
 * testing it for null.
 */
#include "tools/soundgen/Bank.h"

#include <string_view>

#include "platform/SoundBank.h"
#include "tools/soundgen/Recipes.h"

namespace lumiwand::soundgen {
namespace {

// Which recipe makes each kind of the bank. A recipe without variants makes one sound only.
struct Recipe {
  std::string_view kind;
  bool hasVariants;
  Signal (*make)(int variant);
};

constexpr Recipe kRecipes[] = {
    {kStartSounds.name, false, [](int) { return makeStart(); }},
    {kHumSounds.name, false, [](int) { return makeHum(); }},
    {kPowerOnSounds.name, false, [](int) { return makePowerOn(); }},
    {kPowerOffSounds.name, false, [](int) { return makePowerOff(); }},
    {kSwingSounds.name, true, makeSwing},
    {kStrikeSounds.name, true, makeStrike},
    {kHitSounds.name, true, makeHit},
};

constexpr const Recipe* recipeFor(std::string_view kind) {
  for (const Recipe& recipe : kRecipes) {
    if (recipe.kind == kind) return &recipe;
  }
  return nullptr;
}

constexpr bool everyKindHasItsRecipe() {
  for (const SoundKind& kind : kSoundBank) {
    const Recipe* recipe = recipeFor(kind.name);
    // A recipe without variants ignores its argument, so a count of 3 would give the same sound
    // under three names.
    if (recipe == nullptr || (!recipe->hasVariants && kind.count != 1)) return false;
  }
  return true;
}
static_assert(everyKindHasItsRecipe(),
              "each kind of the sound bank needs a recipe here, and one with variants to hold "
              "more than one sound");

}  // namespace

std::vector<BankSound> makeBank() {
  std::vector<BankSound> bank;
  bank.reserve(kSoundBankSize);
  // kSoundBankNames runs kind after kind in the table's order, variants from 0 up.
  std::size_t next = 0;
  for (const SoundKind& kind : kSoundBank) {
    const Recipe& recipe = *recipeFor(kind.name);
    for (int variant = 0; variant < kind.count; ++variant) {
      // The index runs on across kinds: after a kind with one sound, a kind of three takes names 1
      // to 3 with variants 0 to 2.
      bank.push_back({kSoundBankNames[next++], recipe.make(variant)});
    }
  }
  return bank;
}

}  // namespace lumiwand::soundgen
