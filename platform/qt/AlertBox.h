#pragma once

#include "platform/Desktop.h"

namespace lumiwand::qt {

// Shows the alert modally over the active window and answers kAlertDefault, kAlertAlternate or
// kAlertOther. Buttons with an empty title are left out; an alert with none gets an "OK"
// default. Escape answers the alternate button when there is one. Both texts are plain text.
int runAlertBox(const AlertRequest& alert);

}  // namespace lumiwand::qt
