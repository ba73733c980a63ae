#include "motion/MachineClass.h"

#include <array>

namespace lumiwand {
namespace {

struct ModelRule {
  std::string_view needle;
  MachineSpec spec;
};

// First match decides. "MacBook" goes before every PowerBook text, and the two full model
// names before "PowerBook5," which they both contain.
constexpr std::array kModelRules{
    ModelRule{"MacBook", {kMachineClassSmc, kStructSizeSmc}},
    ModelRule{"PowerBook5,6", {kMachineClassI2c, kStructSizePowerBook}},
    ModelRule{"PowerBook5,7", {kMachineClassI2c, kStructSizePowerBook}},
    ModelRule{"PowerBook5,", {kMachineClassPmu, kStructSizePowerBook}},
    ModelRule{"PowerBook", {kMachineClassI2c, kStructSizePowerBook}},
};

constexpr MachineSpec kUnknownMachine{kMachineClassSmc, kStructSizeSmc};

}  // namespace

MachineSpec classifyMachine(std::string_view modelName) {
  for (const auto& rule : kModelRules) {
    if (modelName.find(rule.needle) != std::string_view::npos) {
      return rule.spec;
    }
  }
  return kUnknownMachine;
}

std::string specsLogLine(std::int32_t macType, std::string_view modelName) {
  std::string line = "Specs: " + std::to_string(macType) + ", ";
  line.append(modelName);
  return line;
}

}  // namespace lumiwand
