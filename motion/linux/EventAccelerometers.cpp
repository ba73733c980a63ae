#include "motion/linux/EventAccelerometers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

namespace lumiwand::linux_sensors {
namespace {

constexpr std::string_view kInputClass = "sys/class/input";
constexpr std::string_view kEventPrefix = "event";
constexpr std::string_view kInputPrefix = "input";
constexpr std::string_view kDeviceNodes = "dev/input";
constexpr unsigned kAccelerometerProperty = 6;  // INPUT_PROP_ACCELEROMETER
constexpr int kHexBase = 16;

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// sysfs prints a capability bitmap as hex words, the most significant first; every code this
// driver asks about sits in the last word.
std::uint64_t lowBitmapWord(const std::string& text) {
  const std::string words = trimmed(text);
  const std::size_t space = words.find_last_of(' ');
  const std::string_view last = space == std::string::npos
                                    ? std::string_view(words)
                                    : std::string_view(words).substr(space + 1);
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(last.data(), last.data() + last.size(), value, kHexBase);
  if (error != std::errc() || end != last.data() + last.size()) return 0;
  return value;
}

long inputNumber(const SysfsTree& tree, const std::string& classEntry) {
  std::error_code error;
  const auto parent =
      std::filesystem::canonical(tree.path(classEntry + "/device"), error).filename().string();
  if (error || !parent.starts_with(kInputPrefix)) return -1;
  long number = -1;
  const char* digits = parent.data() + kInputPrefix.size();
  const auto [end, parsed] = std::from_chars(digits, parent.data() + parent.size(), number);
  return parsed == std::errc() && end == parent.data() + parent.size() ? number : -1;
}

// A path with its trailing slashes dropped, "/" itself excepted: a node is no folder, yet a
// name copied with a slash after it means the node.
std::string withoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// Whether the choice names the node's device file: through links (/dev/input/by-id/...,
// by-path/...), relative to the working folder, or as another name of the same device.
bool sameDeviceFile(const std::filesystem::path& node, std::string_view choice) {
  const std::string path = withoutTrailingSlashes(choice);
  if (node == std::filesystem::path(path)) return true;
  struct stat chosen {};
  struct stat known {};
  if (::stat(path.c_str(), &chosen) != 0 || ::stat(node.c_str(), &known) != 0) return false;
  if (chosen.st_dev == known.st_dev && chosen.st_ino == known.st_ino) return true;
  // A node made elsewhere for the same device (another /dev, a container's) is another file.
  return S_ISCHR(chosen.st_mode) && S_ISCHR(known.st_mode) && chosen.st_rdev != 0 &&
         chosen.st_rdev == known.st_rdev;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::vector<EventAccelerometer> findEventAccelerometers(const SysfsTree& tree) {
  std::vector<EventAccelerometer> found;
  for (const auto& entry : tree.list(kInputClass)) {
    if (!entry.starts_with(kEventPrefix)) continue;
    const std::string device = std::string(kInputClass) + "/" + entry + "/device";
    EventAccelerometer accelerometer;
    accelerometer.name = trimmed(tree.readSmall(device + "/name"));
    const EventCapabilities capabilities{
        accelerometer.name,
        ((lowBitmapWord(tree.readSmall(device + "/properties")) >> kAccelerometerProperty) & 1U) !=
            0,
        lowBitmapWord(tree.readSmall(device + "/capabilities/abs"))};
    accelerometer.kind = classifyEventDevice(capabilities);
    if (accelerometer.kind == nullptr) continue;
    // Without its node (a container without /dev/input, a device on its way out) there is
    // nothing to open: no sensor rather than one that refuses.
    const std::string node = std::string(kDeviceNodes) + "/" + entry;
    if (!tree.hasFile(node)) continue;
    accelerometer.nodeName = entry;
    accelerometer.node = tree.path(node);
    accelerometer.inputNumber = inputNumber(tree, std::string(kInputClass) + "/" + entry);
    found.push_back(std::move(accelerometer));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.inputNumber > b.inputNumber; });
  return found;
}

bool matchesSensorChoice(const EventAccelerometer& device, std::string_view choice) {
  if (choice.empty()) return false;
  if (device.nodeName == choice) return true;
  if (choice.find('/') != std::string_view::npos && sameDeviceFile(device.node, choice)) {
    return true;
  }
  return lowered(device.name).find(lowered(choice)) != std::string::npos;
}

}  // namespace lumiwand::linux_sensors
