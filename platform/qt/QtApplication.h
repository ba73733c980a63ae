#pragma once

#include "platform/Application.h"

namespace lumiwand::qt {

// The whole start-up: the Qt application, the command line, the desktop services, the
// controller (its init runs inside factory), the window and its outlets, awakeFromNib, then
// the event loop until the window closes or SIGTERM/SIGINT arrives. Answers the exit code:
// 0 after a normal end, kUsageExitCode when the arguments or the controller refuse the start.
int runApplication(int argc, char** argv, const ControllerFactory& factory);

}  // namespace lumiwand::qt
