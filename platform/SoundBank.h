#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

// The sound bank: which sounds exist and how many of each kind. This is the one place that
// says so. The generator makes each kind from its recipe, the player loads these names, the
// controller draws from these counts, and the build installs what the generator wrote
// (`soundgen --list` prints the file names for scripts).
namespace lumiwand {

// One kind of sound and how many variants of it the bank holds. A variant's file is the kind's
// name followed by its number from 0 (swing0 ... swing7), as NAME.wav or NAME.ogg.
struct SoundKind {
  std::string_view name;
  int count;
};

inline constexpr SoundKind kStartSounds{"start", 1};
inline constexpr SoundKind kHumSounds{"idle", 1};
inline constexpr SoundKind kPowerOnSounds{"on", 1};
inline constexpr SoundKind kPowerOffSounds{"off", 1};
inline constexpr SoundKind kSwingSounds{"swing", 8};
inline constexpr SoundKind kStrikeSounds{"strike", 3};
inline constexpr SoundKind kHitSounds{"hit", 5};

// Every kind, in the order the bank is written and loaded.
inline constexpr std::array kSoundBank{kStartSounds, kHumSounds,    kPowerOnSounds, kPowerOffSounds,
                                       kSwingSounds, kStrikeSounds, kHitSounds};

namespace sound_bank_detail {

constexpr std::size_t digitsOf(int number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

constexpr std::size_t soundCount() {
  std::size_t sounds = 0;
  for (const SoundKind& kind : kSoundBank) sounds += static_cast<std::size_t>(kind.count);
  return sounds;
}

// Every name with its terminating NUL, one after another.
constexpr std::size_t nameChars() {
  std::size_t chars = 0;
  for (const SoundKind& kind : kSoundBank) {
    for (int variant = 0; variant < kind.count; ++variant) {
      chars += kind.name.size() + digitsOf(variant) + 1;
    }
  }
  return chars;
}

constexpr bool isWellFormed() {
  for (std::size_t i = 0; i < kSoundBank.size(); ++i) {
    if (kSoundBank[i].name.empty() || kSoundBank[i].count < 1) return false;
    // A name is a kind followed by digits, so a kind's name is letters only and no two kinds
    // share one.
    for (const char c : kSoundBank[i].name) {
      if (c < 'a' || c > 'z') return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kSoundBank[j].name == kSoundBank[i].name) return false;
    }
  }
  return true;
}
static_assert(isWellFormed(), "every kind needs a distinct lower-case name and at least one sound");

constexpr std::array<char, nameChars()> spellNames() {
  std::array<char, nameChars()> text{};
  std::size_t at = 0;
  for (const SoundKind& kind : kSoundBank) {
    for (int variant = 0; variant < kind.count; ++variant) {
      for (const char c : kind.name) text[at++] = c;
      const std::size_t digits = digitsOf(variant);
      int rest = variant;
      for (std::size_t d = digits; d > 0; --d, rest /= 10) {
        text[at + d - 1] = static_cast<char>('0' + rest % 10);
      }
      at += digits;
      text[at++] = '\0';
    }
  }
  return text;
}

inline constexpr std::array<char, nameChars()> kSpelled = spellNames();

// The same characters as a plain array initialised element by element, which compilers keep as a
// string constant; a computed std::array of char is not one, and GCC 12 takes a strlen into it
// for a read past its end.
template <std::size_t... I>
struct NameText {
  static constexpr char kChars[] = {kSpelled[I]...};
};

template <std::size_t... I>
constexpr const char* nameText(std::index_sequence<I...> /*indices*/) {
  return NameText<I...>::kChars;
}

inline constexpr const char* kNameText = nameText(std::make_index_sequence<nameChars()>{});

}  // namespace sound_bank_detail

inline constexpr std::size_t kSoundBankSize = sound_bank_detail::soundCount();

namespace sound_bank_detail {

constexpr std::array<const char*, kSoundBankSize> pointAtNames() {
  std::array<const char*, kSoundBankSize> names{};
  std::size_t at = 0;
  for (const char*& name : names) {
    name = kNameText + at;
    while (kNameText[at] != '\0') ++at;
    ++at;
  }
  return names;
}

}  // namespace sound_bank_detail

// Every sound's name, kind after kind in the table's order, each kind's variants from 0 up.
inline constexpr std::array<const char*, kSoundBankSize> kSoundBankNames =
    sound_bank_detail::pointAtNames();

// The first sound of a kind of the table. A kind not in the table does not compile.
consteval const char* firstSoundOf(const SoundKind& kind) {
  std::size_t at = 0;
  for (const SoundKind& listed : kSoundBank) {
    if (listed.name == kind.name) return kSoundBankNames[at];
    at += static_cast<std::size_t>(listed.count);
  }
  throw "not a kind of the sound bank";
}

// Played once at start-up.
inline constexpr const char* kStartSoundName = firstSoundOf(kStartSounds);
// The bank's drone, which the controller replays end to end for as long as the blade is on.
inline constexpr const char* kHumSoundName = firstSoundOf(kHumSounds);

}  // namespace lumiwand
