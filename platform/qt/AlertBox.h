#pragma once

#include <string>

#include "platform/Desktop.h"

class QWidget;

namespace lumiwand::qt {

// Shows the alert modally over the active window and answers kAlertDefault, kAlertAlternate or
// kAlertOther. Buttons with an empty title are left out; an alert with none gets an "OK"
// default. Escape or closing the box answers the default button, never the alternate one,
// which may open a download page. Both texts are plain text, shown without control or direction
// characters (escaped as in the log; the line breaks between their lines stay).
int runAlertBox(const AlertRequest& alert);

// A modal warning whose text comes from outside (a recording's bad line, a file name): plain
// text, escaped like the alert's, under our own title.
void showWarningBox(QWidget* parent, const std::string& title, const std::string& text);

}  // namespace lumiwand::qt
