#pragma once

#include "platform/Desktop.h"

namespace lumiwand::qt {

// Shows the alert modally over the active window and answers kAlertDefault, kAlertAlternate or
// kAlertOther. Buttons with an empty title are left out; an alert with none gets an "OK"
// default. Escape or closing the box answers the default button, never the alternate one,
// which may open a download page. Both texts are plain text.
int runAlertBox(const AlertRequest& alert);

}  // namespace lumiwand::qt
