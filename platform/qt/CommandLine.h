#pragma once

#include <QStringList>
#include <string>
#include <variant>

#include "platform/Application.h"

namespace lumiwand::qt {

// What the command line settles before anything starts.
struct StartWith {
  LaunchOptions options;
  // A warning to log once the start goes on (a --sounds folder missing some of the bank's
  // sounds); empty: none.
  std::string notice{};
};
// --help or --version: print the text on standard output and end successfully.
struct PrintAndExit {
  std::string text;
};
// A bad option or an unusable file: one line for standard error (without the program's name:
// refusalLines() adds it), then the usage exit code.
struct RefuseStart {
  std::string message;
};
using CommandLineResult = std::variant<StartWith, PrintAndExit, RefuseStart>;

// The exit code of a start refused for its arguments (as most command-line tools use).
inline constexpr int kUsageExitCode = 2;

// What standard error shows for a refused start, the way command-line tools word it: the
// program's name and the problem on one line, then a line that says where to read how it is
// used. Each without a line break.
std::string refusalFirstLine(const std::string& program, const std::string& problem);
std::string refusalHintLine(const std::string& program);

// Parses arguments (arguments[0] is the program, each made by argumentText() so that file
// names keep their bytes) with QCommandLineParser. Needs the
// application's name and version for --help and --version, which can be set before the
// application object exists; --help and --version need no application object at all.
CommandLineResult parseCommandLine(const QStringList& arguments,
                                   const std::string& defaultVersionUrl);

}  // namespace lumiwand::qt
