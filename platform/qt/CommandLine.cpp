/*
 * Turns the argument list into one of three outcomes: a start with its options, a text to print,
 * or a refusal with one line of explanation. The parser's own errors come first, then help and
 * version, then the values and the file system; the first check that settles the matter returns.
 * The problem helpers share one convention: an empty string means the check passed, anything else
 * is the finished, translated message. File names pass through argumentBytes() before they are
 * checked or quoted, so both the system calls and the messages get the bytes the user typed.
 */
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
#include "platform/UserText.h"
#include "platform/qt/ArgumentText.h"
#include "sound/SoundBankReader.h"

namespace lumiwand::qt {
namespace {

// Must equal the literal scope in this file's QT_TRANSLATE_NOOP marks. The catalogue tool needs a
// literal there, and with a different context the lookup would miss and leave the text in English.
constexpr const char* kContext = "CommandLine";

// The name as the file system has it; the log escapes what is no text.
std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

// A refusal in the user's language, its parts (file names, counts) put in as they are.
std::string refusal(const char* pattern, std::initializer_list<std::string_view> parts = {}) {
  // Translation comes before filling, so the catalogue is searched for the bare pattern and a
  // translation may put %2 ahead of %1.
  return fillUserText(QCoreApplication::translate(kContext, pattern).toStdString(), parts);
}

// Empty when the replay file is one to read. Only looked at, never opened here: opening a FIFO
// would wait for a writer before the start could say anything; the replay itself reads it.
std::string replayFileProblem(const std::string& path) {
  struct stat status {};
  // stat() follows symbolic links, so a link to a regular file passes and a dangling one counts as
  // missing.
  if (::stat(path.c_str(), &status) != 0) {
    // Saved at once, because the translation and string building below may change errno before
    // strerror() reads it.
    const int error = errno;
    if (error == ENOENT) {
      return refusal(QT_TRANSLATE_NOOP("CommandLine", "--replay: no such file: %1"),
                     {inQuotes(path)});
    }
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--replay: cannot read %1: %2"),
                   {inQuotes(path), std::strerror(error)});
  }
  if (S_ISDIR(status.st_mode)) {
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--replay: is a folder, not a file: %1"),
                   {inQuotes(path)});
  }
  if (!S_ISREG(status.st_mode)) {
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--replay: not a regular file: %1"),
                   {inQuotes(path)});
  }
  return {};
}

std::string soundsDirProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--sounds: no such folder: %1"),
                   {inQuotes(path)});
  }
  if (!S_ISDIR(status.st_mode)) {
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--sounds: not a folder: %1"),
                   {inQuotes(path)});
  }
  // A folder needs both rights: read to list its names, execute to reach the files inside it.
  if (::access(path.c_str(), R_OK | X_OK) != 0) {
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "--sounds: cannot read %1"), {inQuotes(path)});
  }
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
  // Only the first name finds text empty and goes in without a separator: "a" and "b" give "a, b".
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Qt's own wording ("Unknown option 'V'.") in the style of the other refusals: lower case, no
// full stop, an option named as it would be typed.
std::string parserProblem(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    // Qt reports names without their dashes: "V" is shown as -V and "speed" as --speed. Only the
    // first unknown option is named, to keep the refusal to one line.
    const QString& name = unknown.first();
    return refusal(QT_TRANSLATE_NOOP("CommandLine", "unknown option '%1'"),
                   {argumentBytes((name.size() == 1 ? "-" : "--") + name)});
  }
  std::string text = argumentBytes(parser.errorText());
  // The cast to unsigned char is required: tolower() is undefined for negative values, which a
  // non-ASCII byte gives where char is signed.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

CommandLineResult parseCommandLine(const QStringList& arguments,
                                   const std::string& defaultVersionUrl) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("CommandLine", "Swing your laptop like a blade."));
  const QCommandLineOption help(
      {"h", "help"}, QCoreApplication::translate("CommandLine", "Show this help and exit."));
  const QCommandLineOption version(
      {"v", "version"}, QCoreApplication::translate("CommandLine", "Show the version and exit."));
  const QCommandLineOption verbose(
      "verbose", QCoreApplication::translate("CommandLine",
                                             "Write one event line per sound, light and tick "
                                             "to standard error."));
  const QCommandLineOption replay(
      "replay",
      QCoreApplication::translate("CommandLine", "Read motion from FILE instead of the sensor."),
      QCoreApplication::translate("CommandLine", "FILE"));
  const QCommandLineOption record(
      "record",
      QCoreApplication::translate("CommandLine", "Write every good motion reading to FILE."),
      QCoreApplication::translate("CommandLine", "FILE"));
  const QCommandLineOption sensor(
      "sensor",
      QCoreApplication::translate("CommandLine",
                                  "Read motion from the input-event accelerometer (a game "
                                  "controller's motion sensor) whose node or name is SENSOR; "
                                  "\"list\" shows the ones found and exits."),
      QCoreApplication::translate("CommandLine", "SENSOR"));
  const QCommandLineOption sounds(
      "sounds",
      QCoreApplication::translate("CommandLine",
                                  "Play the sound files in DIR instead of the built-in bank."),
      QCoreApplication::translate("CommandLine", "DIR"));
  // The default appears twice: in the description for the reader, and as the option's default
  // value, so that value() returns it when the option is absent.
  const QCommandLineOption versionUrl(
      "version-url",
      QCoreApplication::translate("CommandLine",
                                  "Base address of the version service (default: %1).")
          .arg(QString::fromStdString(defaultVersionUrl)),
      QCoreApplication::translate("CommandLine", "URL"), QString::fromStdString(defaultVersionUrl));
  // The same option objects serve as keys for isSet() and value() below, so no option name is
  // spelled a second time.
  parser.addOptions({help, version, verbose, replay, record, sensor, sounds, versionUrl});

  // parse() only reports, whereas process() would print and end the program itself. An unknown
  // option therefore wins over --help: "--help --bogus" is refused.
  if (!parser.parse(arguments)) return RefuseStart{parserProblem(parser)};
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    // Before the application object exists the parser cannot know the program's name.
    if (QCoreApplication::instance() == nullptr && !arguments.isEmpty()) {
      text.replace(QStringLiteral("<executable_name>"), arguments.first());
    }
    return PrintAndExit{text.toStdString()};
  }
  // Tested after help, so "-v -h" prints the help. Both return before any file is looked at, and a
  // bad --replay name cannot get in their way.
  if (parser.isSet(version)) {
    return PrintAndExit{
        (QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n')
            .toStdString()};
  }
  if (!parser.positionalArguments().isEmpty()) {
    return RefuseStart{refusal(QT_TRANSLATE_NOOP("CommandLine", "unexpected argument: %1"),
                               {inQuotes(argumentBytes(parser.positionalArguments().first()))})};
  }

  LaunchOptions options;
  options.verbose = parser.isSet(verbose);
  // An option that was not given yields an empty string here; where absent and empty must differ,
  // the checks below ask isSet() as well.
  options.replayFile = argumentBytes(parser.value(replay));
  options.recordFile = argumentBytes(parser.value(record));
  options.soundsDir = argumentBytes(parser.value(sounds));
  options.sensor = argumentBytes(parser.value(sensor));
  if (parser.isSet(sensor) && options.sensor.empty()) {
    return RefuseStart{refusal(QT_TRANSLATE_NOOP(
        "CommandLine", "--sensor: give a node (/dev/input/event7), a name, or \"list\""))};
  }
  // "list" is let through beside --replay because it asks for a listing, not for a source of
  // motion.
  if (parser.isSet(sensor) && parser.isSet(replay) && options.sensor != kListSensorsChoice) {
    return RefuseStart{refusal(QT_TRANSLATE_NOOP(
        "CommandLine", "--sensor and --replay both name where motion comes from; give one"))};
  }
  options.versionUrl = parser.value(versionUrl).toStdString();
  if (parser.isSet(replay)) {
    // An empty name needs no check of its own: stat() fails on it with ENOENT, and it is refused
    // as a missing file.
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
    // A folder with none of the sounds is refused as probably the wrong one, while a partly filled
    // one starts with a notice. This comparison relies on kSoundBankNames holding kSoundBankSize
    // names.
    if (missing.size() == kSoundBankSize) {
      return RefuseStart{refusal(
          QT_TRANSLATE_NOOP("CommandLine",
                            "--sounds: %1 holds none of the %2 sounds (%3.wav or .ogg, %4, ...)"),
          {inQuotes(options.soundsDir), std::to_string(kSoundBankSize), kSoundBankNames[0],
           kSoundBankNames[1]})};
    }
    if (!missing.empty()) {
      // Left in English, unlike the refusals, because the notice goes to the log.
      notice = "--sounds: " + inQuotes(options.soundsDir) + " lacks " + joined(missing) +
               " (.wav or .ogg); those stay silent";
    }
  }
  // Only the empty name is refused here; whether the file can be written is not tested at this
  // point.
  if (parser.isSet(record) && options.recordFile.empty()) {
    return RefuseStart{
        refusal(QT_TRANSLATE_NOOP("CommandLine", "--record: the file name is empty"))};
  }
  return StartWith{options, notice};
}

std::string refusalFirstLine(const std::string& program, const std::string& problem) {
  return program + ": " + problem;
}

std::string refusalHintLine(const std::string& program) {
  // The program name is inserted in a single pass, so a "%1" within it stays as it is.
  return refusal(QT_TRANSLATE_NOOP("CommandLine", "Try '%1 --help' for more information."),
                 {program});
}

}  // namespace lumiwand::qt
