#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backlight/LightController.h"

namespace lumiwand::testing {

// One request as the controller received it.
struct RecordedRequest {
  LightMethod method;
  std::vector<std::int32_t> inputs;
  std::size_t outputs;

  bool operator==(const RecordedRequest&) const = default;
};

// What the fake's requests see; shared so a test keeps it after the client took the fake.
struct FakeLightLog {
  std::vector<RecordedRequest> requests;
  std::deque<LightStatus> nextStatuses;  // answered in order, then success
  std::int32_t level = 0;                // what a read answers
  LightResponsiveness responsiveness;    // what the client's outage watch sees
};

class FakeLightController final : public LightController {
 public:
  explicit FakeLightController(std::shared_ptr<FakeLightLog> log) : log_(std::move(log)) {}

  LightStatus callMethod(LightMethod method, std::span<const std::int32_t> inputs,
                         std::span<std::int32_t> outputs) override {
    log_->requests.push_back({method, {inputs.begin(), inputs.end()}, outputs.size()});
    LightStatus status;
    if (!log_->nextStatuses.empty()) {
      status = log_->nextStatuses.front();
      log_->nextStatuses.pop_front();
    }
    if (status.ok() && method == LightMethod::kReadLevel && !outputs.empty()) {
      outputs[0] = log_->level;
    }
    return status;
  }
  std::string name() const override { return "fake"; }
  LightResponsiveness responsiveness() const override { return log_->responsiveness; }

 private:
  std::shared_ptr<FakeLightLog> log_;
};

}  // namespace lumiwand::testing
