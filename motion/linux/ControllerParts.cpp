/*
 * Walks sysfs from a motion sensor's event node up to the HID device that owns it, then down to
 * its other input devices and LEDs. Each sibling input passes through gamepadCandidate, which
 * reads its capability bitmaps and either rejects it or describes it; findControllerParts keeps
 * the highest ranked one. A tree that lacks the expected shape gives nullopt, while a controller
 * without a gamepad still gives its LEDs.
 */
#include "motion/linux/ControllerParts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <regex>
#include <system_error>

namespace lumiwand::linux_sensors {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInputClass = "sys/class/input";
constexpr std::string_view kDeviceNodes = "dev/input";
constexpr std::string_view kEventPrefix = "event";
constexpr std::string_view kInputPrefix = "input";
constexpr std::string_view kInputsFolder = "input";
constexpr std::string_view kLedsFolder = "leds";
constexpr unsigned kPointerProperty = 0;        // INPUT_PROP_POINTER: a touchpad
constexpr unsigned kAccelerometerProperty = 6;  // INPUT_PROP_ACCELEROMETER
constexpr unsigned kBitsPerWord = 64;
constexpr unsigned kFirstKey = 1;
constexpr unsigned kLastKey = 0x2ff;  // KEY_MAX
constexpr int kHexBase = 16;

// A HID device's sysfs name: bus, vendor, product and a sequence number (0005:054C:0CE6.0001).
bool isHidDeviceName(const std::string& name) {
  static const std::regex pattern("[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\\.[0-9A-Fa-f]+");
  return std::regex_match(name, pattern);
}

// Text that is all whitespace becomes empty, so a blank uniq counts as no address.
std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

std::string readSmall(const fs::path& path) {
  // The tree reads relative names only; the siblings are reached through the resolved parent.
  const SysfsTree anywhere{"/"};
  return trimmed(anywhere.readSmall(path.string()));
}

// Directory order is unspecified, so the names are sorted to give the same answer on each run. A
// folder that is missing or unreadable gives an empty list, not an exception.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string eventNodeOf(const fs::path& inputFolder) {
  for (const auto& name : entries(inputFolder)) {
    if (name.starts_with(kEventPrefix)) return name;
  }
  return {};
}

struct Sibling {
  GamepadPart part;
  bool southButton = false;
};

std::optional<Sibling> gamepadCandidate(const SysfsTree& tree, const fs::path& inputFolder,
                                        const std::string& uniq) {
  const std::string nodeName = eventNodeOf(inputFolder);
  if (nodeName.empty()) return std::nullopt;
  const std::string properties = readSmall(inputFolder / "properties");
  if (bitmapHas(properties, kPointerProperty) || bitmapHas(properties, kAccelerometerProperty)) {
    return std::nullopt;
  }
  // Another controller's device under the same parent cannot happen with these drivers; an
  // address that differs says the tree is not what it seems, and nothing is taken from it.
  const std::string siblingUniq = readSmall(inputFolder / "uniq");
  if (!uniq.empty() && !siblingUniq.empty() && uniq != siblingUniq) return std::nullopt;
  const std::string keys = readSmall(inputFolder / "capabilities/key");
  Sibling sibling;
  for (unsigned code = kFirstKey; code <= kLastKey; ++code) {
    if (bitmapHas(keys, code)) sibling.part.buttons.push_back(code);
  }
  const bool hasGamepadButton = std::any_of(
      sibling.part.buttons.begin(), sibling.part.buttons.end(),
      [](unsigned code) { return code >= kFirstGamepadButton && code <= kLastGamepadButton; });
  // A device with other keys alone is not a gamepad. The south button is not required here; it
  // only counts in the ranking.
  if (!hasGamepadButton) return std::nullopt;
  const std::string node = std::string(kDeviceNodes) + "/" + nodeName;
  // sysfs may list an event device whose node is not in dev/input; without the node there is
  // nothing to open.
  if (!tree.hasFile(node)) return std::nullopt;
  sibling.part.node = tree.path(node);
  sibling.part.nodeName = nodeName;
  sibling.part.name = readSmall(inputFolder / "name");
  sibling.part.rumble = bitmapHas(readSmall(inputFolder / "capabilities/ff"), kForceFeedbackRumble);
  sibling.southButton = bitmapHas(keys, kButtonSouth);
  return sibling;
}

}  // namespace

// Example: kButtonSouth is 304, so it is in word 304 / 64 = 4 at bit 304 % 64 = 48. In
// "7cdb000000000000 0 0 0 0" word 4 is the first printed, and 0x7cdb is odd, so the bit is set.
bool bitmapHas(std::string_view bitmap, unsigned code) {
  // Words from the least significant: the last printed first.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < bitmap.size()) {
    while (at < bitmap.size() && std::isspace(static_cast<unsigned char>(bitmap[at]))) ++at;
    const std::size_t start = at;
    while (at < bitmap.size() && !std::isspace(static_cast<unsigned char>(bitmap[at]))) ++at;
    if (at > start) words.push_back(bitmap.substr(start, at - start));
  }
  const std::size_t index = code / kBitsPerWord;
  // Leading words that are zero are not printed, so a code beyond the words present is simply not
  // set; an empty bitmap has no bits.
  if (index >= words.size()) return false;
  const std::string_view word = words[words.size() - 1 - index];
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(word.data(), word.data() + word.size(), value, kHexBase);
  // A word with trailing junk or more than 64 bits answers false rather than half a value.
  if (error != std::errc() || end != word.data() + word.size()) return false;
  return ((value >> (code % kBitsPerWord)) & 1U) != 0;
}

std::optional<ControllerParts> findControllerParts(const SysfsTree& tree,
                                                   std::string_view motionNode) {
  if (!motionNode.starts_with(kEventPrefix) || motionNode.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  std::error_code error;
  // The device link must be resolved first: only the real path has the HID device two folders
  // above the input device. A node that is gone sets error.
  const fs::path motionInput = fs::canonical(
      tree.path(std::string(kInputClass) + "/" + std::string(motionNode) + "/device"), error);
  if (error || !motionInput.filename().string().starts_with(kInputPrefix)) return std::nullopt;
  const fs::path inputs = motionInput.parent_path();
  const fs::path hid = inputs.parent_path();
  if (inputs.filename() != kInputsFolder || !isHidDeviceName(hid.filename().string())) {
    return std::nullopt;
  }

  ControllerParts parts;
  parts.hidDevice = hid;
  parts.uniq = readSmall(motionInput / "uniq");

  // The gamepad: a sibling with gamepad buttons; where several have them (a Wii Remote with its
  // Nunchuk), the one with rumble, then the one with the south button, then the oldest.
  std::optional<Sibling> best;
  // Rumble weighs 2 and the south button 1, so rumble alone (2) beats a south button alone (1),
  // and both together give 3.
  auto rank = [](const Sibling& s) { return int{s.part.rumble} * 2 + int{s.southButton}; };
  for (const auto& name : entries(inputs)) {
    // motionInput is already canonical and inputs is its parent, so comparing paths is enough to
    // skip the motion sensor itself.
    if (!name.starts_with(kInputPrefix) || inputs / name == motionInput) continue;
    auto candidate = gamepadCandidate(tree, inputs / name, parts.uniq);
    if (candidate && (!best || rank(*candidate) > rank(*best))) best = std::move(candidate);
  }
  if (best) parts.gamepad = std::move(best->part);

  for (const auto& name : entries(hid / kLedsFolder)) {
    ControllerLed led;
    led.folder = hid / kLedsFolder / name;
    led.name = name;
    led.multicolour = fs::exists(led.folder / "multi_intensity", error);
    parts.leds.push_back(std::move(led));
  }
  return parts;
}

}  // namespace lumiwand::linux_sensors
