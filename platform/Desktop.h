#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Controls.h"
#include "platform/PropertyList.h"

namespace lumiwand {

// A repeating timer. invalidate() ends it for good and is safe from inside its own callback;
// destroying the handle invalidates it too, so dropping the owner's reference stops the timer.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
};

// A modal alert. An empty button title means that button is not shown.
struct AlertRequest {
  std::string messageText;
  std::string defaultButton;
  std::string alternateButton;
  std::string otherButton;
  std::string informativeText;  // shown verbatim, never used as a format
};

// What the window's status line speaks about, most urgent first. Each topic holds at most one
// plain-words text at a time; the line shows the most urgent one.
enum class Notice { kSensor, kSound, kReport, kUpdate, kSource };

// What a property-list download answers: the list, or nullopt on any failure.
using PropertyListReply = std::function<void(const std::optional<PlistValue>&)>;

// The answers of runAlert.
inline constexpr int kAlertDefault = 1;
inline constexpr int kAlertAlternate = 0;
inline constexpr int kAlertOther = -1;

// Everything the logic needs from the desktop, on the one run-loop thread, in standard types.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Sounds by name: one name, one sound. A name without a sound file plays nothing, stops
  // nothing and is never playing. Nothing here reports an error to the caller.
  virtual void playSound(const std::string& name) = 0;
  virtual void stopSound(const std::string& name) = 0;
  virtual bool isSoundPlaying(const std::string& name) = 0;

  // A repeating timer on the run loop; the first call comes one interval after scheduling.
  virtual std::unique_ptr<Timer> scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> action) = 0;

  // Waits for the user's answer: kAlertDefault, kAlertAlternate or kAlertOther.
  virtual int runAlert(const AlertRequest& alert) = 0;
  virtual void beep() = 0;

  // Hands a URL to the user's preferred application; false when the desktop could not.
  virtual bool openUrl(const std::string& url) = 0;
  virtual bool isValidUrl(const std::string& url) const = 0;

  // Bundle facts; an empty text when the bundle lacks one.
  virtual std::string bundleIdentifier() const = 0;
  virtual std::string bundleVersion() const = 0;

  // Starts fetching a property list whose root is a dictionary and returns at once. `done` runs
  // exactly once on the run-loop thread, with the list, or nullopt on any failure; an answer
  // known at once (an address that is no web address) may come before this call returns.
  // Bounded in time; meanwhile the window takes clicks and keys and the timers keep firing. A
  // desktop that goes away first drops `done` without calling it.
  virtual void downloadPropertyList(const std::string& url, PropertyListReply done) = 0;

  // A system-log line, taken as plain text; a desktop escapes control characters in it and
  // quiets repeats (platform/Log.h).
  virtual void log(const std::string& line) = 0;
  // An event line for --verbose (play, stop, light, tick); dropped unless verbose.
  virtual void logEvent(const std::string& line) = 0;

  // The machine's model name, e.g. "MacBookPro5,4"; empty when the machine names none.
  virtual std::string modelName() const = 0;

  // Says in the window's status line what is going on with one topic; an empty text clears it.
  // A desktop without such a line may ignore it.
  virtual void showNotice(Notice topic, const std::string& text) {
    (void)topic;
    (void)text;
  }
};

}  // namespace lumiwand
