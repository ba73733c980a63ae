#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Desktop.h"

namespace lumiwand {

// An error report handed to the desktop's mail program, one at a time. Only a program that took
// the address earns the thanks; otherwise the log says why, the text waits on the clipboard and
// the report button is the user's again.
class ErrorReportHandOff {
 public:
  ErrorReportHandOff(Desktop& desktop, std::string mailbox);

  // A report is on its way and the desktop has not yet said whether a program took it.
  bool isPending() const { return pending_; }

  // Hands `body` to the mail program. `button` (the report button, or null) waits meanwhile, so
  // that one click sends one report. `taken` runs once a program took it, and never once this
  // is gone.
  void send(const std::string& body, Button* button, std::function<void()> taken);

 private:
  void notTaken(const std::string& body, const std::string& why, Button* button);

  Desktop& desktop_;
  std::string mailbox_;
  bool pending_ = false;
  // Answers that arrive after this is gone must not reach it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumiwand
