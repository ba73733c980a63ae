#include "platform/qt/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "platform/qt/ArgumentText.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kListSensors = "list";

// The name as the file system has it; the log escapes what is no text.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Empty when the replay file is one to read. Only looked at, never opened here: opening a FIFO
// would wait for a writer before the start could say anything; the replay itself reads it.
std::string replayFileProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return "--replay: no such file: " + quoted(path);
    return "--replay: cannot read " + quoted(path) + ": " + std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "--replay: is a folder, not a file: " + quoted(path);
  if (!S_ISREG(status.st_mode)) return "--replay: not a regular file: " + quoted(path);
  return {};
}

std::string soundsDirProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "--sounds: no such folder: " + quoted(path);
  if (!S_ISDIR(status.st_mode)) return "--sounds: not a folder: " + quoted(path);
  if (::access(path.c_str(), R_OK | X_OK) != 0) return "--sounds: cannot read " + quoted(path);
  return {};
}

}  // namespace

CommandLineResult parseCommandLine(const QStringList& arguments,
                                   const std::string& defaultVersionUrl) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Swing your laptop like a blade.");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
  const QCommandLineOption verbose("verbose",
                                   "Write one event line per sound, light and tick "
                                   "to standard error.");
  const QCommandLineOption replay("replay", "Read motion from FILE instead of the sensor.", "FILE");
  const QCommandLineOption record("record", "Write every good motion reading to FILE.", "FILE");
  const QCommandLineOption sensor("sensor",
                                  "Read motion from the input-event accelerometer (a game "
                                  "controller's motion sensor) whose node or name is SENSOR; "
                                  "\"list\" shows the ones found and exits.",
                                  "SENSOR");
  const QCommandLineOption sounds("sounds",
                                  "Play the sound files in DIR instead of the built-in "
                                  "bank.",
                                  "DIR");
  const QCommandLineOption versionUrl("version-url",
                                      "Base address of the version service (default: " +
                                          QString::fromStdString(defaultVersionUrl) + ").",
                                      "URL", QString::fromStdString(defaultVersionUrl));
  parser.addOptions({help, version, verbose, replay, record, sensor, sounds, versionUrl});

  if (!parser.parse(arguments)) return RefuseStart{parser.errorText().toStdString()};
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    // Before the application object exists the parser cannot know the program's name.
    if (QCoreApplication::instance() == nullptr && !arguments.isEmpty()) {
      text.replace(QStringLiteral("<executable_name>"), arguments.first());
    }
    return PrintAndExit{text.toStdString()};
  }
  if (parser.isSet(version)) {
    return PrintAndExit{
        (QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n')
            .toStdString()};
  }
  if (!parser.positionalArguments().isEmpty()) {
    return RefuseStart{"unexpected argument: " +
                       quoted(argumentBytes(parser.positionalArguments().first()))};
  }

  LaunchOptions options;
  options.verbose = parser.isSet(verbose);
  options.replayFile = argumentBytes(parser.value(replay));
  options.recordFile = argumentBytes(parser.value(record));
  options.soundsDir = argumentBytes(parser.value(sounds));
  options.sensor = argumentBytes(parser.value(sensor));
  if (parser.isSet(sensor) && options.sensor.empty()) {
    return RefuseStart{"--sensor: give a node (/dev/input/event7), a name, or \"list\""};
  }
  if (parser.isSet(sensor) && parser.isSet(replay) && options.sensor != kListSensors) {
    return RefuseStart{"--sensor and --replay both name where motion comes from; give one"};
  }
  options.versionUrl = parser.value(versionUrl).toStdString();
  if (parser.isSet(replay)) {
    if (auto problem = replayFileProblem(options.replayFile); !problem.empty()) {
      return RefuseStart{problem};
    }
  }
  if (parser.isSet(sounds)) {
    if (auto problem = soundsDirProblem(options.soundsDir); !problem.empty()) {
      return RefuseStart{problem};
    }
  }
  if (parser.isSet(record) && options.recordFile.empty()) {
    return RefuseStart{"--record: the file name is empty"};
  }
  return StartWith{options};
}

}  // namespace lumiwand::qt
