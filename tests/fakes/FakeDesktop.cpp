/*
 * Plays the desktop for tests: calls are answered from fields the test has set, and effects such
 * as sounds, timers and alerts leave a line in one shared journal, in call order. A timer is split
 * in two: the caller owns a handle, the desktop keeps the slot behind it, and both go by the
 * slot's valid flag. Timers fire, sounds end and held downloads are answered when the test calls
 * the matching driver method, not as real time passes. A live handle writes to the journal as it
 * is destroyed, so handles must go before the desktop does.
 */
#include "tests/fakes/FakeDesktop.h"

#include <algorithm>
#include <utility>

namespace lumiwand::testing {

// Shared by the handle and timers_, so it outlives whichever lets go first. Once valid turns false
// it stays false.
struct FakeDesktop::TimerSlot {
  std::chrono::milliseconds interval{};
  std::function<void()> action;
  bool valid = true;
};

class FakeDesktop::FakeTimer : public Timer {
 public:
  FakeTimer(std::shared_ptr<TimerSlot> slot, FakeDesktop& owner)
      : slot_(std::move(slot)), owner_(owner) {}
  ~FakeTimer() override { invalidate(); }
  // Only the first call journals, so an explicit invalidate followed by destruction leaves a
  // single "timer- 100ms" line. The slot itself stays in timers_ until the next fireTimers.
  void invalidate() override {
    if (slot_->valid) {
      slot_->valid = false;
      owner_.journal_.push_back("timer- " + std::to_string(slot_->interval.count()) + "ms");
    }
  }
  bool isValid() const override { return slot_->valid; }

 private:
  std::shared_ptr<TimerSlot> slot_;
  FakeDesktop& owner_;
};

FakeDesktop::FakeDesktop() = default;
FakeDesktop::~FakeDesktop() = default;

void FakeDesktop::playSound(const std::string& name) {
  journal_.push_back("play " + name);
  // A missing sound is journalled as asked for but does not count as playing. Names form a set, so
  // a sound played twice is ended by one stop.
  if (!missingSounds.contains(name)) playing_.insert(name);
}

void FakeDesktop::stopSound(const std::string& name) {
  journal_.push_back("stop " + name);
  playing_.erase(name);
}

bool FakeDesktop::isSoundPlaying(const std::string& name) { return playing_.contains(name); }

std::unique_ptr<Timer> FakeDesktop::scheduleRepeatingTimer(std::chrono::milliseconds interval,
                                                           std::function<void()> action) {
  auto slot = std::make_shared<TimerSlot>();
  slot->interval = interval;
  slot->action = std::move(action);
  timers_.push_back(slot);
  journal_.push_back("timer+ " + std::to_string(interval.count()) + "ms");
  return std::make_unique<FakeTimer>(slot, *this);
}

int FakeDesktop::runAlert(const AlertRequest& alert) {
  alerts.push_back(alert);
  journal_.push_back("alert " + alert.messageText + ": " + alert.informativeText);
  if (alertAnswers.empty()) return kAlertDefault;
  const int answer = alertAnswers.front();
  alertAnswers.pop_front();
  return answer;
}

void FakeDesktop::beep() { journal_.push_back("beep"); }

bool FakeDesktop::openUrl(const std::string& url) {
  openedUrls.push_back(url);
  journal_.push_back("open " + url);
  return openUrlSucceeds;
}

void FakeDesktop::handOffUrl(const std::string& url, std::function<void(const HandOff&)> done) {
  // The URL is recorded at once even when the answer is held. Holding discards taken, so the test
  // picks the outcome when it calls the stored callback.
  const bool taken = openUrl(url);
  if (holdHandOffs) {
    pendingHandOffs.push_back(std::move(done));
    return;
  }
  done(HandOff{taken, taken ? std::string() : handOffWhy});
}

bool FakeDesktop::copyToClipboard(const std::string& text) {
  // A failed copy leaves the earlier clipboard content in place.
  if (!clipboardWorks) return false;
  clipboard = text;
  return true;
}

bool FakeDesktop::isValidUrl(const std::string& url) const {
  const auto colon = url.find(':');
  return colon != std::string::npos && colon > 0 &&
         url.find_first_of(" \n\r\t") == std::string::npos;
}

void FakeDesktop::downloadPropertyList(const std::string& url, PropertyListReply done) {
  downloadedUrls.push_back(url);
  journal_.push_back("download " + url);
  if (holdDownloads) {
    heldDownloads_.emplace_back(url, std::move(done));
    return;
  }
  done(plistSource ? plistSource(url) : std::nullopt);
}

void FakeDesktop::answerDownloads() {
  // Taken first: an answer may start another download.
  auto held = std::exchange(heldDownloads_, {});
  // plistSource is consulted now, not at the request, so a test may set it in between. If
  // downloads are still held, one started by an answer waits for the next call.
  for (auto& [url, done] : held) done(plistSource ? plistSource(url) : std::nullopt);
}

void FakeDesktop::log(const std::string& line) {
  journal_.push_back("log " + line);
  log_.write(systemLogMessage(line));
}

void FakeDesktop::logEvent(const std::string& line) {
  journal_.push_back("event " + line);
  log_.write(eventMessage(line));
}

void FakeDesktop::showNotice(Notice topic, const std::string& text) { notices_[topic] = text; }

std::string FakeDesktop::notice(Notice topic) const {
  const auto found = notices_.find(topic);
  return found == notices_.end() ? std::string() : found->second;
}

void FakeDesktop::fireTimers(std::chrono::milliseconds interval) {
  // Copy first: a callback may schedule or invalidate timers while we iterate.
  const auto snapshot = timers_;
  for (const auto& slot : snapshot) {
    // Validity is checked right before each call, so a callback can still stop a later timer in
    // the same round. A timer it schedules is not in the snapshot and first fires next time. The
    // snapshot also keeps a running action alive if it destroys its own handle.
    if (slot->valid && slot->interval == interval) slot->action();
  }
  std::erase_if(timers_, [](const auto& slot) { return !slot->valid; });
}

// Leaves no journal line, unlike stopSound, because nobody asked for this effect.
void FakeDesktop::finishSound(const std::string& name) { playing_.erase(name); }

std::vector<std::string> FakeDesktop::journalMatching(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const auto& line : journal_) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FakeDesktop::logLines() const {
  std::vector<std::string> lines;
  for (const auto& line : journalMatching("log ")) lines.push_back(line.substr(4));
  return lines;
}

std::vector<std::string> FakeDesktop::played() const {
  std::vector<std::string> names;
  for (const auto& line : journalMatching("play ")) names.push_back(line.substr(5));
  return names;
}

int FakeDesktop::liveTimerCount(std::chrono::milliseconds interval) const {
  return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [&](const auto& slot) {
    // Invalidated slots linger until the next fireTimers, so the size of timers_ would count too
    // many.
    return slot->valid && slot->interval == interval;
  }));
}

int FakeDesktop::liveTimerCount() const {
  return static_cast<int>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& slot) { return slot->valid; }));
}

Outlets FakeDesktop::outlets() {
  return Outlets{&f1,  &f1b,          &f2,       &f2b,       &f3,
                 &f3b, &reportButton, &debugBox, &debugPane, &powerSwitch};
}

}  // namespace lumiwand::testing
