#pragma once

#include "platform/Application.h"

namespace lumiwand::qt {

// The whole start-up: the standard descriptors and signals, --help and --version, the Qt
// application, the command line, the desktop services, the controller (its init runs inside
// the factory that preparer answers), the window and its outlets, awakeFromNib, then the event
// loop until the window
// closes or SIGTERM/SIGINT arrives (before the loop runs, those signals end the process at
// once). Answers the exit code: 0 after a normal end, kUsageExitCode when the arguments or the
// controller refuse the start, EXIT_FAILURE when a closed standard descriptor cannot be filled.
// A recording chosen in the window is prepared on a thread of its own (see ControllerHost).
int runApplication(int argc, char** argv, const ControllerPreparer& preparer);
// The same with every controller built on the window's thread, the file included.
int runApplication(int argc, char** argv, const ControllerFactory& factory);

}  // namespace lumiwand::qt
