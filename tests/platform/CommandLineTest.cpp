#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <fstream>

#include "platform/SoundBank.h"
#include "platform/qt/ArgumentText.h"
#include "platform/qt/CommandLine.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QCoreApplication>);

constexpr const char* kDefaultUrl = "https://lumiwand.example/apps/version.php?current=";

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName("lumiwand");
    QCoreApplication::setApplicationVersion("1.0.0");
    ASSERT_TRUE(dir.isValid());
    replay = dir.filePath("motion.txt");
    QFile file(replay);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 2 3\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
  }
  CommandLineResult parse(QStringList arguments) {
    arguments.prepend("lumiwand");
    return parseCommandLine(arguments, kDefaultUrl);
  }
  QTemporaryDir dir;
  QString replay;
};

TEST_F(CommandLineTest, NoArgumentsStartWithTheDefaults) {
  const auto result = parse({});
  ASSERT_TRUE(std::holds_alternative<StartWith>(result));
  const LaunchOptions& options = std::get<StartWith>(result).options;
  EXPECT_FALSE(options.verbose);
  EXPECT_EQ(options.replayFile, "");
  EXPECT_EQ(options.recordFile, "");
  EXPECT_EQ(options.soundsDir, "");
  EXPECT_EQ(options.versionUrl, kDefaultUrl);
}

TEST_F(CommandLineTest, EveryOptionReachesTheLaunchOptions) {
  touch(dir.filePath("start0.wav"));
  const auto result = parse({"--verbose", "--replay", replay, "--record=" + dir.filePath("out"),
                             "--sounds", dir.path(), "--version-url", "http://127.0.0.1:1/v?c="});
  ASSERT_TRUE(std::holds_alternative<StartWith>(result));
  const LaunchOptions& options = std::get<StartWith>(result).options;
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(options.replayFile, replay.toStdString());
  EXPECT_EQ(options.recordFile, dir.filePath("out").toStdString());
  EXPECT_EQ(options.soundsDir, dir.path().toStdString());
  EXPECT_EQ(options.versionUrl, "http://127.0.0.1:1/v?c=");
}

TEST_F(CommandLineTest, SensorChoiceReachesTheLaunchOptions) {
  for (const char* choice : {"/dev/input/event7", "DualSense", "list"}) {
    const auto result = parse({"--sensor", choice});
    ASSERT_TRUE(std::holds_alternative<StartWith>(result)) << choice;
    EXPECT_EQ(std::get<StartWith>(result).options.sensor, choice);
  }
  // Listing the sensors reads no motion, so it does not compete with a replay.
  EXPECT_TRUE(std::holds_alternative<StartWith>(parse({"--sensor", "list", "--replay", replay})));
}

TEST_F(CommandLineTest, SoundsFolderMissingSomeSoundsNamesThemAndStarts) {
  for (const char* present :
       {"start0.wav", "idle0.ogg", "on0.wav", "off0.wav", "strike0.wav", "strike1.wav",
        "strike2.wav", "hit0.wav", "hit1.wav", "hit2.wav", "hit3.wav", "hit4.wav", "swing0.wav",
        "swing1.wav", "swing2.wav", "swing3.wav", "swing4.wav", "swing6.wav"}) {
    touch(dir.filePath(present));
  }
  const auto result = parse({"--sounds", dir.path()});
  ASSERT_TRUE(std::holds_alternative<StartWith>(result));
  const std::string& notice = std::get<StartWith>(result).notice;
  EXPECT_EQ(notice, "--sounds: \"" + dir.path().toStdString() +
                        "\" lacks swing5, swing7 (.wav or .ogg); those stay silent");
}

TEST_F(CommandLineTest, SoundsFolderWithTheWholeBankStartsWithoutANotice) {
  for (const char* name : kSoundBankNames) touch(dir.filePath(QString(name) + ".wav"));
  const auto result = parse({"--sounds", dir.path()});
  ASSERT_TRUE(std::holds_alternative<StartWith>(result));
  EXPECT_EQ(std::get<StartWith>(result).notice, "");
}

TEST_F(CommandLineTest, VersionAndHelpPrintAndEnd) {
  const auto version = parse({"--version"});
  ASSERT_TRUE(std::holds_alternative<PrintAndExit>(version));
  EXPECT_EQ(std::get<PrintAndExit>(version).text, "lumiwand 1.0.0\n");
  const auto help = parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<PrintAndExit>(help));
  for (const char* option :
       {"--verbose", "--replay", "--record", "--sensor", "--sounds", "--version-url"}) {
    EXPECT_NE(std::get<PrintAndExit>(help).text.find(option), std::string::npos) << option;
  }
}

struct RefusalCase {
  const char* name;
  QStringList arguments;  // "@" stands for the temporary folder
  const char* messagePart;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CommandLineRefusalTest : public CommandLineTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CommandLineRefusalTest, RefusesWithOneClearLine) {
  QStringList arguments = GetParam().arguments;
  arguments.replaceInStrings("@", dir.path());
  const auto result = parse(arguments);
  ASSERT_TRUE(std::holds_alternative<RefuseStart>(result));
  const std::string& message = std::get<RefuseStart>(result).message;
  EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  // Worded like the tools beside it: lower case after the program's name, no full stop.
  ASSERT_FALSE(message.empty());
  EXPECT_FALSE(std::isupper(static_cast<unsigned char>(message.front()))) << message;
  EXPECT_NE(message.back(), '.') << message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefusalTest,
    ::testing::Values(
        RefusalCase{"UnknownOption", {"--bogus"}, "bogus"},
        RefusalCase{"MissingValue", {"--replay"}, "replay"},
        RefusalCase{"StrayArgument", {"extra"}, "extra"},
        RefusalCase{"MissingReplayFile", {"--replay", "@/none.txt"}, "no such file"},
        RefusalCase{"ReplayIsAFolder", {"--replay", "@"}, "folder"},
        // Opening a FIFO to look at it would wait for a writer that never comes.
        RefusalCase{"ReplayIsAFifo", {"--replay", "@/fifo"}, "not a regular file"},
        RefusalCase{"ReplayIsADevice", {"--replay", "/dev/zero"}, "not a regular file"},
        RefusalCase{"MissingSoundsFolder", {"--sounds", "@/nowhere"}, "no such folder"},
        RefusalCase{"SoundsIsAFile", {"--sounds", "@/motion.txt"}, "not a folder"},
        RefusalCase{"SoundsFolderWithNoSound", {"--sounds", "@"}, "holds none of the 20 sounds"},
        RefusalCase{"EmptyRecordName", {"--record="}, "record"},
        RefusalCase{"EmptySensorChoice", {"--sensor="}, "--sensor"},
        RefusalCase{"SensorAndReplay",
                    {"--sensor", "event7", "--replay", "@/motion.txt"},
                    "--sensor and --replay"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Arguments keep their bytes through the parser: valid UTF-8 reads as its text, anything else
// comes back byte for byte.
struct ArgumentBytesCase {
  const char* name;
  std::string raw;
  QString text;  // how it reads; empty: not checked (it holds stray bytes)
};

void PrintTo(const ArgumentBytesCase& c, std::ostream* os) { *os << c.name; }

class ArgumentBytesTest : public ::testing::TestWithParam<ArgumentBytesCase> {};

TEST_P(ArgumentBytesTest, ComeBackAsTheyWere) {
  const QString text = argumentText(GetParam().raw.c_str());
  if (!GetParam().text.isEmpty()) {
    EXPECT_EQ(text, GetParam().text);
  }
  EXPECT_EQ(argumentBytes(text), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentBytesTest,
    ::testing::Values(ArgumentBytesCase{"Ascii", "take.motion", QStringLiteral("take.motion")},
                      ArgumentBytesCase{"Utf8", "k\xc3\xbchl-\xe2\x82\xac-\xf0\x9f\x8e\xb5",
                                        QStringLiteral(u"k\u00fchl-\u20ac-\U0001F3B5")},
                      ArgumentBytesCase{"StrayByte", "bad\xff.motion", {}},
                      ArgumentBytesCase{"Latin1", "caf\xe9", {}},
                      ArgumentBytesCase{"CutSequence", "\xe2\x82", {}},
                      ArgumentBytesCase{"Overlong", "\xc0\xaf", {}},
                      ArgumentBytesCase{"EncodedSurrogate", "\xed\xb3\xbf", {}},
                      ArgumentBytesCase{"BeyondUnicode", "\xf4\x90\x80\x80", {}},
                      ArgumentBytesCase{"LoneContinuation",
                                        "a\x80"
                                        "b",
                                        {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(CommandLineTest, FileNamesThatAreNoTextReachTheOptionsByteForByte) {
  const std::string record = dir.filePath("rec").toStdString() + "\xff.motion";
  const std::string sounds = dir.filePath("snd").toStdString() + "\xfe";
  ASSERT_EQ(::mkdir(sounds.c_str(), 0700), 0);
  ASSERT_TRUE(std::ofstream(sounds + "/hit0.ogg").good());
  const auto result = parse({argumentText("--record"), argumentText(record.c_str()),
                             argumentText("--sounds"), argumentText(sounds.c_str())});
  ASSERT_TRUE(std::holds_alternative<StartWith>(result));
  EXPECT_EQ(std::get<StartWith>(result).options.recordFile, record);
  EXPECT_EQ(std::get<StartWith>(result).options.soundsDir, sounds);
}

}  // namespace
}  // namespace lumiwand::qt
