#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Log.h"
#include "tests/fakes/RecordingLog.h"

namespace lumiwand::testing {

class FakeTextField : public TextField {
 public:
  explicit FakeTextField(std::string initial = "unset") : text_(std::move(initial)) {}
  void setStringValue(const std::string& text) override { text_ = text; }
  std::string stringValue() const override { return text_; }

 private:
  std::string text_;
};

class FakeButton : public Button {
 public:
  explicit FakeButton(std::string title = "Report") : title_(std::move(title)) {}
  void setTitle(const std::string& title) override { title_ = title; }
  std::string title() const override { return title_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isEnabled() const override { return enabled_; }

 private:
  std::string title_;
  bool enabled_ = true;
};

class FakeToggle : public Toggle {
 public:
  void setOn(bool on) override { on_ = on; }
  bool isOn() const override { return on_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isEnabled() const override { return enabled_; }

 private:
  bool on_ = false;
  bool enabled_ = true;
};

class FakePanel : public Panel {
 public:
  bool isVisible() const override { return visible_; }
  void orderFront() override { visible_ = true; }
  void orderOut() override { visible_ = false; }

 private:
  bool visible_ = false;
};

// A desktop that records what the logic asks of it, in order, and lets a test drive time by
// hand. Every effect lands in journal() as one line ("play on0", "timer+ 100ms", "log Specs: 4,
// x", ...), so a test can assert the exact order of a sequence of effects.
class FakeDesktop : public Desktop {
 public:
  FakeDesktop();
  ~FakeDesktop() override;

  // --- Desktop ---
  void playSound(const std::string& name) override;
  void stopSound(const std::string& name) override;
  bool isSoundPlaying(const std::string& name) override;
  std::unique_ptr<Timer> scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                std::function<void()> action) override;
  int runAlert(const AlertRequest& alert) override;
  void beep() override;
  bool openUrl(const std::string& url) override;
  bool isValidUrl(const std::string& url) const override;
  std::string bundleIdentifier() const override { return bundleIdentifier_; }
  std::string bundleVersion() const override { return bundleVersion_; }
  void downloadPropertyList(const std::string& url, PropertyListReply done) override;
  void log(const std::string& line) override;
  void logEvent(const std::string& line) override;
  void showNotice(Notice topic, const std::string& text) override;
  void showMotion(const MotionFrame& frame) override { frames.push_back(frame); }
  void showGlow(int level, int fadeMs) override { glows.emplace_back(level, fadeMs); }
  void offerDemo(bool offered) override { demoOffered = offered; }
  void offerReplayAgain(const std::string& file) override { replayAgainOffered = file; }
  void showUpdateCheckRunning(bool running) override { updateCheckRunning = running; }
  bool keyboardFlashWanted() const override { return flashKeyboard; }
  unsigned controllerPowerButton() const override { return powerButton; }
  bool controllerRumbleWanted() const override { return rumbleWanted; }
  bool controllerLightWanted() const override { return controllerLight; }
  Rgb bladeColour() const override { return colour; }
  void handOffUrl(const std::string& url, std::function<void(const HandOff&)> done) override;
  bool copyToClipboard(const std::string& text) override;
  std::string modelName() const override { return modelName_; }

  // --- set-up ---
  std::string modelName_ = "MacBookPro5,4";
  std::string bundleIdentifier_ = "example.lumiwand.Lumiwand";
  std::string bundleVersion_ = "1.0";
  std::set<std::string> missingSounds;  // names without a sound file
  std::deque<int> alertAnswers;         // answers runAlert gives, in order (default 1)
  bool openUrlSucceeds = true;
  // Hand-offs wait in pendingHandOffs until the test answers them, as a slow xdg-open would;
  // otherwise they answer at once: taken when openUrl succeeds, else not, for handOffWhy.
  bool holdHandOffs = false;
  std::string handOffWhy = "xdg-open exited with status 3";
  bool clipboardWorks = true;
  bool flashKeyboard = true;
  unsigned powerButton = kDefaultControllerPowerButton;
  bool rumbleWanted = true;
  bool controllerLight = true;
  Rgb colour = bladeColourFor(kDefaultBladeColour).rgb;
  // Answer of downloadPropertyList; the default answers "no list". Set to route to a real
  // download (e.g. a loopback server test).
  std::function<std::optional<PlistValue>(const std::string&)> plistSource;
  // Downloads answer within the call unless held; held ones wait for answerDownloads().
  bool holdDownloads = false;

  // --- driving time ---
  // Fires every live timer of this interval once, in scheduling order.
  void fireTimers(std::chrono::milliseconds interval);
  // A sound that was playing reaches its end.
  void finishSound(const std::string& name);
  // Answers every held download from plistSource, oldest first.
  void answerDownloads();
  // Moves the clock of the written log (see written()).
  void advanceClock(std::chrono::milliseconds by) { now_ += by; }

  // --- inspection ---
  const std::vector<std::string>& journal() const { return journal_; }
  // The log lines and verbose events as the desktop's one logging path writes them: escaped,
  // repeats quieted on the fake's clock, each tagged "syslog: " or "stderr: ".
  const std::vector<std::string>& written() const { return logOutput_.lines; }
  std::size_t pendingDownloads() const { return heldDownloads_.size(); }
  // What the status line says about a topic now; kept apart from the journal so that tests of
  // exact effect sequences are not about the status line.
  std::string notice(Notice topic) const;
  // Forgets every recorded effect, the live view's frames and glows included.
  void clearJournal() {
    journal_.clear();
    logOutput_.lines.clear();
    frames.clear();
    glows.clear();
  }
  std::vector<std::string> journalMatching(const std::string& prefix) const;
  std::vector<std::string> logLines() const;
  std::vector<std::string> played() const;
  std::vector<AlertRequest> alerts;
  std::vector<std::string> openedUrls;
  std::vector<std::string> downloadedUrls;
  std::vector<MotionFrame> frames;
  std::vector<std::pair<int, int>> glows;  // level, fade time
  bool demoOffered = false;
  std::string replayAgainOffered;
  bool updateCheckRunning = false;
  std::optional<std::string> clipboard;
  std::vector<std::function<void(const HandOff&)>> pendingHandOffs;
  int liveTimerCount(std::chrono::milliseconds interval) const;
  int liveTimerCount() const;

  // Outlets backed by fake controls.
  Outlets outlets();
  FakeTextField f1, f1b, f2, f2b, f3, f3b, debugBox;
  FakeButton reportButton;
  FakePanel debugPane;
  FakeToggle powerSwitch;

 private:
  struct TimerSlot;
  class FakeTimer;
  std::vector<std::shared_ptr<TimerSlot>> timers_;
  std::set<std::string> playing_;
  std::vector<std::string> journal_;
  std::map<Notice, std::string> notices_;
  std::vector<std::pair<std::string, PropertyListReply>> heldDownloads_;
  RecordingLogOutput logOutput_;
  std::chrono::steady_clock::time_point now_{};
  Log log_{logOutput_, Log::Options{.verbose = true, .clock = [this] { return now_; }}};
};

}  // namespace lumiwand::testing
