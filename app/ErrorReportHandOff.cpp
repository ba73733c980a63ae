/*
 * Turns a report's text into an address for the mailbox and gives it to the desktop, whose answer
 * arrives through a callback. An address that fails the check and one that no program took end in
 * the same fallback, which leaves the user able to try again.
 */
#include "app/ErrorReportHandOff.h"

#include <utility>

#include "diagnostics/ReportAddress.h"
#include "diagnostics/UserNotice.h"

namespace lumiwand {

ErrorReportHandOff::ErrorReportHandOff(Desktop& desktop, std::string mailbox)
    : desktop_(desktop), mailbox_(std::move(mailbox)) {}

void ErrorReportHandOff::send(const std::string& body, Button* button,
                              std::function<void()> taken) {
  const std::string address = reportAddress(mailbox_, body);
  desktop_.log(address);
  // The escaping makes every text a valid address; a desktop without a mail program is worth
  // one line, not the end of the program.
  if (!desktop_.isValidUrl(address)) {
    notTaken(body, "the report address is not a valid URL", button);
    return;
  }
  // Set before the hand-off, so an answer that came during the call itself would not be
  // overwritten.
  pending_ = true;
  if (button != nullptr) button->setEnabled(false);
  desktop_.showNotice(Notice::kReport, kReportHandingOffNotice);
  // A weak copy lets the callback find this object gone before it touches a member or the button.
  std::weak_ptr<bool> alive = alive_;
  desktop_.handOffUrl(address,
                      [this, alive, body, button, taken = std::move(taken)](const HandOff& result) {
                        if (alive.expired()) return;
                        pending_ = false;
                        if (!result.taken) {
                          notTaken(body, result.why, button);
                          return;
                        }
                        desktop_.showNotice(Notice::kReport, {});
                        taken();
                      });
}

void ErrorReportHandOff::notTaken(const std::string& body, const std::string& why, Button* button) {
  desktop_.log("Error report not sent: " + why);
  const bool copied = desktop_.copyToClipboard(body);
  // The copy comes first because the notice depends on whether it worked.
  desktop_.showNotice(Notice::kReport, reportNotTakenNotice(mailbox_, copied));
  if (button != nullptr) button->setEnabled(true);
}

}  // namespace lumiwand
