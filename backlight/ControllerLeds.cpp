/*
 * Turns a controller's LED folders into one light that can fade. openControllerLight() picks the
 * folders, opens a writer for each and wraps them in a single LedDevice, which it hands to
 * FadingLightController. One LED is driven by its brightness, and a multicolour one also by its
 * colour; several LEDs act as a bar whose level is the number lit. The wanted colour is shared
 * through LightColour and looked up at each write that lights a single LED. Levels and colour are
 * read before the first write, so that giveBack() can restore them.
 */
#include "backlight/ControllerLeds.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "backlight/FadingLightController.h"

namespace lumiwand {
namespace {

namespace fs = std::filesystem;

constexpr char kIntensityFile[] = "multi_intensity";
constexpr char kIndexFile[] = "multi_index";
constexpr int kColourMax = 255;
constexpr unsigned kRedShift = 16;
constexpr unsigned kGreenShift = 8;
constexpr std::uint32_t kByte = 0xff;

// The error_code overload answers false when the folder cannot be looked at, where the other one
// would throw.
bool isMulticolour(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder / kIntensityFile, error);
}

// A file that cannot be read gives an empty string, which callers take as no channels or as no
// colour to put back.
std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> all;
  for (std::string word; in >> word;) all.push_back(word);
  return all;
}

LightStatus writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  // EACCES stands in when the failed open left errno at 0.
  if (!out) return LightStatus::error(errno != 0 ? errno : EACCES, file.string());
  // The flush makes the write happen now, so a refused value shows in the stream's state; left to
  // the destructor, the failure would go unnoticed.
  out << text << std::flush;
  if (!out) return LightStatus::error(EIO, file.string());
  return LightStatus::success();
}

// The light bar's colour mix: what it was when found (put back at the end) and the last one
// written, so the same colour is written once.
struct ColourFiles {
  fs::path intensity;
  std::vector<std::string> channels;
  int maxBrightness = 0;
  // Empty when the file could not be read; giveBack() then leaves the colour alone.
  std::string found;
  // Unset until a colour has been written with success, which also tells giveBack() whether there
  // is anything to undo.
  std::optional<Rgb> written;
};

// leds_, writers_ and found_ run in parallel: index i is the same LED in each. There must be at
// least one LED, since front() is used unchecked; openControllerLight() sees to that.
class ControllerLightDevice final : public LedDevice {
 public:
  ControllerLightDevice(std::vector<KeyboardLed> leds,
                        std::vector<std::unique_ptr<LedDevice>> writers,
                        std::optional<ColourFiles> colour,
                        std::shared_ptr<const LightColour> wanted)
      : leds_(std::move(leds)),
        writers_(std::move(writers)),
        colour_(std::move(colour)),
        wanted_(std::move(wanted)),
        bar_(leds_.size() > 1) {
    for (const auto& writer : writers_) {
      int level = 0;
      // A failed read still takes its place as nullopt, so the indexes keep matching and
      // giveBack() skips that LED.
      found_.push_back(writer->read(level).ok() ? std::optional<int>(level) : std::nullopt);
    }
  }

  int maxBrightness() const override {
    return bar_ ? static_cast<int>(leds_.size()) : leds_.front().maxBrightness;
  }

  LightStatus read(int& deviceLevel) override {
    if (!bar_) return writers_.front()->read(deviceLevel);
    // Counts lit LEDs wherever they sit: levels 1, 0, 1, 0 read as 2. If one read fails,
    // deviceLevel is left untouched.
    int lit = 0;
    for (const auto& writer : writers_) {
      int level = 0;
      if (LightStatus status = writer->read(level); !status.ok()) return status;
      if (level > 0) ++lit;
    }
    deviceLevel = lit;
    return LightStatus::success();
  }

  LightStatus write(int deviceLevel) override {
    if (!bar_) {
      // The colour goes first, so the LED does not light up in the previous one. At level 0
      // nothing would show, so the colour is not written.
      if (deviceLevel > 0) showColour();
      return writers_.front()->write(deviceLevel);
    }
    for (std::size_t i = 0; i < writers_.size(); ++i) {
      // Lights the bar from its first LED: level 2 of 4 puts LEDs 0 and 1 at their own maximum and
      // 2 and 3 at 0.
      const int level = static_cast<int>(i) < deviceLevel ? leds_[i].maxBrightness : 0;
      if (LightStatus status = writers_[i]->write(level); !status.ok()) return status;
    }
    return LightStatus::success();
  }

  // Each LED gets its own level back (a player number stays the one the controller showed),
  // and the light bar its own colour.
  LightStatus giveBack(int /*deviceLevel*/) override {
    LightStatus first;
    if (colour_ && colour_->written && !colour_->found.empty()) {
      first = writeText(colour_->intensity, colour_->found);
    }
    for (std::size_t i = 0; i < writers_.size(); ++i) {
      if (!found_[i]) continue;
      LightStatus status = writers_[i]->write(*found_[i]);
      // A failure does not end the loop, so one refused LED does not keep the others from being
      // restored; the first error is the one returned.
      if (first.ok()) first = std::move(status);
    }
    return first;
  }

  std::string name() const override {
    std::string text = "controller " + leds_.front().name;
    if (leds_.size() > 1) text += " and " + std::to_string(leds_.size() - 1) + " more";
    return text;
  }

  std::string identity() const override { return ledIdentity(leds_.front()); }

 private:
  // A colour the light bar cannot take leaves it in the controller's own: the level still shows.
  void showColour() {
    if (!colour_ || !wanted_) return;
    const Rgb colour = wanted_->get();
    // An unset optional equals no colour, so the first colour is written even if it is black.
    if (colour_->written == colour) return;
    std::string text;
    for (const int part : multiIntensityFor(colour, colour_->channels, colour_->maxBrightness)) {
      text += (text.empty() ? "" : " ") + std::to_string(part);
    }
    // Remembered only on success, so a refused colour is tried again at the next lit write.
    if (writeText(colour_->intensity, text + "\n").ok()) colour_->written = colour;
  }

  std::vector<KeyboardLed> leds_;
  std::vector<std::unique_ptr<LedDevice>> writers_;
  std::vector<std::optional<int>> found_;
  std::optional<ColourFiles> colour_;
  std::shared_ptr<const LightColour> wanted_;
  // Set from leds_ after that has been moved in, so it must stay declared after it.
  bool bar_;
};

}  // namespace

Rgb LightColour::get() const {
  // One load for all three parts, so a colour changed meanwhile cannot be seen half old and half
  // new.
  const std::uint32_t packed = packed_.load();
  return {static_cast<std::uint8_t>((packed >> kRedShift) & kByte),
          static_cast<std::uint8_t>((packed >> kGreenShift) & kByte),
          static_cast<std::uint8_t>(packed & kByte)};
}

std::uint32_t LightColour::pack(Rgb colour) {
  // The reverse of get(): red 255, green 128, blue 0 packs to 0xff8000.
  return (std::uint32_t{colour.red} << kRedShift) | (std::uint32_t{colour.green} << kGreenShift) |
         std::uint32_t{colour.blue};
}

std::vector<int> multiIntensityFor(Rgb colour, const std::vector<std::string>& channels,
                                   int maxBrightness) {
  // Scales 0..255 to 0..maxBrightness, rounding to the nearest: 130 with a maximum of 100 gives
  // (13000 + 127) / 255 = 51, where plain division gives 50. A negative maximum counts as 0.
  const auto scaled = [maxBrightness](int part) {
    return (part * std::max(maxBrightness, 0) + kColourMax / 2) / kColourMax;
  };
  std::vector<int> parts;
  for (const auto& channel : channels) {
    if (channel == "red") {
      parts.push_back(scaled(colour.red));
    } else if (channel == "green") {
      parts.push_back(scaled(colour.green));
    } else if (channel == "blue") {
      parts.push_back(scaled(colour.blue));
    } else if (channel == "white") {
      // White takes the share that the three colours have in common: 200, 120, 80 gives 80 before
      // scaling.
      parts.push_back(scaled(std::min({colour.red, colour.green, colour.blue})));
    } else {
      // An unknown channel still needs its number, because the values are matched to the channels
      // by position.
      parts.push_back(0);
    }
  }
  return parts;
}

std::vector<fs::path> lightLedsOf(const std::vector<fs::path>& folders) {
  // The first multicolour LED is used alone, leaving the controller's other LEDs untouched;
  // without one, all folders form the light.
  const auto bar = std::find_if(folders.begin(), folders.end(), isMulticolour);
  if (bar != folders.end()) return {*bar};
  return folders;
}

std::unique_ptr<LedDevice> openWritableLed(const KeyboardLed& led) {
  // Null tells the caller now, instead of a device whose first write fails.
  if (!canWriteBrightness(led)) return nullptr;
  return std::make_unique<SysfsLedDevice>(led);
}

ControllerLightOpening openControllerLight(const std::vector<fs::path>& folders,
                                           const LedWriterOpener& openWriter,
                                           std::shared_ptr<const LightColour> colour) {
  const std::vector<fs::path> chosen = lightLedsOf(folders);
  if (chosen.empty()) return {LightOpenResult::notFound(), {}};
  std::vector<KeyboardLed> leds;
  std::vector<std::unique_ptr<LedDevice>> writers;
  // All or nothing: one LED without a usable maximum or a writer refuses the whole light. An empty
  // openWriter counts as a refusal too.
  for (const auto& folder : chosen) {
    KeyboardLed led{folder.filename().string(), folder, 0};
    if (!readSysfsInt(folder / "max_brightness", led.maxBrightness).ok() ||
        led.maxBrightness <= 0) {
      return {LightOpenResult::refused(
                  LightStatus::error(EIO, folder.string() + " has no max_brightness")),
              {}};
    }
    auto writer = openWriter ? openWriter(led) : nullptr;
    if (!writer) {
      return {LightOpenResult::refused(LightStatus::error(
                  EACCES,
                  led.brightnessFile().string() + " is not writable and logind would not set it")),
              {}};
    }
    leds.push_back(std::move(led));
    writers.push_back(std::move(writer));
  }
  ControllerLightOpening opening;
  std::optional<ColourFiles> colourFiles;
  if (leds.size() == 1 && isMulticolour(leds.front().directory)) {
    const fs::path intensity = leds.front().directory / kIntensityFile;
    // The colour is optional: if its file cannot be written, the reason is kept in colourRefused
    // and the light still opens with brightness alone.
    if (::access(intensity.c_str(), W_OK) == 0) {
      colourFiles = ColourFiles{intensity, words(readText(leds.front().directory / kIndexFile)),
                                leds.front().maxBrightness, readText(intensity), std::nullopt};
    } else {
      opening.colourRefused = intensity.string() + " is not writable";
    }
  }
  // Comes after the colour files are set up, because they take their folder and maximum from leds,
  // which is moved away here.
  auto device = std::make_unique<ControllerLightDevice>(std::move(leds), std::move(writers),
                                                        std::move(colourFiles), std::move(colour));
  opening.light = FadingLightController::open(std::move(device));
  return opening;
}

}  // namespace lumiwand
