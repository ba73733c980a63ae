#pragma once

#include <functional>
#include <vector>

#include "platform/Application.h"

namespace lumiwand::testing {

// A controller that only records what the application start-up hands it, for tests of the
// desktop back-end that must not depend on the real controller.
class StubDelegate : public ApplicationDelegate {
 public:
  void setOutlets(const Outlets& given) override {
    outlets = given;
    calls.push_back("setOutlets");
  }
  void awakeFromNib() override {
    calls.push_back("awakeFromNib");
    if (onAwake) onAwake();
  }
  void check() override { calls.push_back("check"); }
  void debug() override { calls.push_back("debug"); }
  void report() override { calls.push_back("report"); }
  void checkForUpdates() override { calls.push_back("checkForUpdates"); }

  Outlets outlets;
  std::vector<std::string> calls;
  std::function<void()> onAwake;
};

}  // namespace lumiwand::testing
