#include "platform/qt/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/SoundBank.h"
#include "platform/qt/ArgumentText.h"
#include "sound/SoundBankReader.h"

namespace lumiwand::qt {
namespace {

// The name as the file system has it; the log escapes what is no text.
std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

// Empty when the replay file is one to read. Only looked at, never opened here: opening a FIFO
// would wait for a writer before the start could say anything; the replay itself reads it.
std::string replayFileProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return "--replay: no such file: " + inQuotes(path);
    return "--replay: cannot read " + inQuotes(path) + ": " + std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "--replay: is a folder, not a file: " + inQuotes(path);
  if (!S_ISREG(status.st_mode)) return "--replay: not a regular file: " + inQuotes(path);
  return {};
}

std::string soundsDirProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "--sounds: no such folder: " + inQuotes(path);
  if (!S_ISDIR(status.st_mode)) return "--sounds: not a folder: " + inQuotes(path);
  if (::access(path.c_str(), R_OK | X_OK) != 0) return "--sounds: cannot read " + inQuotes(path);
  return {};
}

// The bank's sounds with no file in the folder, by name, in the bank's order.
std::vector<std::string> soundsMissingFrom(const std::string& path) {
  std::vector<std::string> missing;
  for (const char* name : kSoundBankNames) {
    if (!sound::bankSoundFile(path, name)) missing.emplace_back(name);
  }
  return missing;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Qt's own wording ("Unknown option 'V'.") in the style of the other refusals: lower case, no
// full stop, an option named as it would be typed.
std::string parserProblem(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const QString& name = unknown.first();
    return "unknown option '" + argumentBytes((name.size() == 1 ? "-" : "--") + name) + "'";
  }
  std::string text = argumentBytes(parser.errorText());
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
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

  if (!parser.parse(arguments)) return RefuseStart{parserProblem(parser)};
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
                       inQuotes(argumentBytes(parser.positionalArguments().first()))};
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
  if (parser.isSet(sensor) && parser.isSet(replay) && options.sensor != kListSensorsChoice) {
    return RefuseStart{"--sensor and --replay both name where motion comes from; give one"};
  }
  options.versionUrl = parser.value(versionUrl).toStdString();
  if (parser.isSet(replay)) {
    if (auto problem = replayFileProblem(options.replayFile); !problem.empty()) {
      return RefuseStart{problem};
    }
  }
  std::string notice;
  if (parser.isSet(sounds)) {
    if (auto problem = soundsDirProblem(options.soundsDir); !problem.empty()) {
      return RefuseStart{problem};
    }
    const std::vector<std::string> missing = soundsMissingFrom(options.soundsDir);
    if (missing.size() == kSoundBankSize) {
      return RefuseStart{"--sounds: " + inQuotes(options.soundsDir) + " holds none of the " +
                         std::to_string(kSoundBankSize) + " sounds (" + kSoundBankNames[0] +
                         ".wav or .ogg, " + kSoundBankNames[1] + ", ...)"};
    }
    if (!missing.empty()) {
      notice = "--sounds: " + inQuotes(options.soundsDir) + " lacks " + joined(missing) +
               " (.wav or .ogg); those stay silent";
    }
  }
  if (parser.isSet(record) && options.recordFile.empty()) {
    return RefuseStart{"--record: the file name is empty"};
  }
  return StartWith{options, notice};
}

std::string refusalFirstLine(const std::string& program, const std::string& problem) {
  return program + ": " + problem;
}

std::string refusalHintLine(const std::string& program) {
  return "Try '" + program + " --help' for more information.";
}

}  // namespace lumiwand::qt
