#pragma once

#include <string>

namespace lumiwand {

// The controls the controller writes to. The desktop back-end creates them from the interface
// description and owns them; the controller only holds non-owning references (its outlets).

class TextField {
 public:
  virtual ~TextField() = default;
  virtual void setStringValue(const std::string& text) = 0;
  virtual std::string stringValue() const = 0;
};

class Button {
 public:
  virtual ~Button() = default;
  virtual void setTitle(const std::string& title) = 0;
  virtual std::string title() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
};

// The power control: a two-state switch that must always show whether the blade is on.
class Toggle {
 public:
  virtual ~Toggle() = default;
  virtual void setOn(bool on) = 0;
  virtual bool isOn() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
};

class Panel {
 public:
  virtual ~Panel() = default;
  virtual bool isVisible() const = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
};

// Every outlet of the main window and the debug panel. Null until the back-end wires them.
struct Outlets {
  TextField* f1 = nullptr;   // roll
  TextField* f1b = nullptr;  // cleared at start-up only
  TextField* f2 = nullptr;   // tilt
  TextField* f2b = nullptr;  // cleared at start-up only
  TextField* f3 = nullptr;   // the smaller difference
  TextField* f3b = nullptr;  // jolt
  Button* reportButton = nullptr;
  TextField* debugBox = nullptr;
  Panel* debugPane = nullptr;
  Toggle* powerSwitch = nullptr;
};

}  // namespace lumiwand
