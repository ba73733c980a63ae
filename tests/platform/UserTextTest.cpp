// The logic's English texts and their translation where the window shows them: placeholders
// filled once, a text matched against the declared templates (the longest first), its parts
// carried into the translation in the translation's order, English left byte for byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "platform/UserText.h"
#include "platform/qt/UserTextTranslation.h"
#include "tests/support/QtTestApplication.h"

namespace lumiwand::qt {
namespace {

const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new lumiwand::testing::QtTestApplication<QCoreApplication>);

constexpr std::array kDeclared{
    UserText{"Notice", "Replaying %1"},
    UserText{"Notice", "Replaying %1; recording to %2"},
    UserText{"Notice", "Replay finished"},
    UserText{"Notice", "Using %1"},
    UserText{"Alert", "You are running %1.\nThe latest public release is %2."},
    UserText{"MotionPlot", "Last gesture: %1"},
    UserText{"Gesture", "swing"},
    UserText{"Notice", "Left as it is"},
    UserText{"Sensor", "the laptop's accelerometer (%1)"},
};

// A catalogue in memory, as a .qm would answer.
class GermanCatalogue : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    const auto found = entries_.find({context, source});
    return found == entries_.end() ? QString() : QString::fromUtf8(found->second);
  }

 private:
  std::map<std::pair<std::string, std::string>, const char*> entries_{
      {{"Notice", "Replaying %1"}, "Wiedergabe von %1"},
      {{"Notice", "Replaying %1; recording to %2"}, "Aufnahme nach %2, Wiedergabe von %1"},
      {{"Notice", "Replay finished"}, "Wiedergabe beendet"},
      {{"Alert", "You are running %1.\nThe latest public release is %2."},
       "Installiert ist %1.\nDie neueste Ausgabe ist %2."},
      {{"MotionPlot", "Last gesture: %1"}, "Letzte Geste: %1"},
      {{"Gesture", "swing"}, "Schwung"},
      {{"Notice", "Using %1"}, "Verwende %1"},
      {{"Sensor", "the laptop's accelerometer (%1)"}, "den Beschleunigungssensor (%1)"},
  };
};

TEST(FillUserTextTest, PutsEachPartInOnceAndLeavesOtherMarksAlone) {
  const struct {
    const char* pattern;
    std::initializer_list<std::string_view> parts;
    const char* filled;
  } cases[] = {
      {"Replaying %1", {"a.motion"}, "Replaying a.motion"},
      {"%2 before %1", {"one", "two"}, "two before one"},
      // A file name holding a placeholder is never read as one.
      {"Replaying %1; recording to %2", {"%2.motion", "b"}, "Replaying %2.motion; recording to b"},
      {"50 % of %1, %3 left", {"x"}, "50 % of x, %3 left"},
      {"ends in %", {}, "ends in %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillUserText(c.pattern, c.parts), c.filled) << c.pattern;
  }
}

class UserTextTranslationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { declareUserTexts(kDeclared); }
};

TEST_F(UserTextTranslationTest, WithoutACatalogueEveryTextStaysAsWritten) {
  for (const char* text : {"Replaying a.motion", "Replay finished", "Using Pad (%1)", ""}) {
    EXPECT_EQ(translatedUserText(text), text);
  }
}

TEST_F(UserTextTranslationTest, MatchesTheLongestTemplateAndCarriesThePartsOver) {
  GermanCatalogue german;
  ASSERT_TRUE(QCoreApplication::installTranslator(&german));
  const struct {
    const char* english;
    const char* shown;
  } cases[] = {
      {"Replay finished", "Wiedergabe beendet"},
      {"Replaying a.motion", "Wiedergabe von a.motion"},
      // Both templates match; the longer one words the whole, in its own order.
      {"Replaying a.motion; recording to /tmp/b.motion",
       "Aufnahme nach /tmp/b.motion, Wiedergabe von a.motion"},
      {"You are running 1.2.\nThe latest public release is 1.3.",
       "Installiert ist 1.2.\nDie neueste Ausgabe ist 1.3."},
      // A part that is itself a declared word is translated too.
      {"Last gesture: swing", "Letzte Geste: Schwung"},
      // A file name that looks like a placeholder or a word passes untouched.
      {"Replaying %1", "Wiedergabe von %1"},
      {"Replaying swing", "Wiedergabe von Schwung"},
      {"Using the laptop's accelerometer (applesmc)",
       "Verwende den Beschleunigungssensor (applesmc)"},
      {"Using Pad", "Verwende Pad"},
      // Declared but untranslated, or never declared: as written.
      {"Left as it is", "Left as it is"},
      {"Something the logic never declared", "Something the logic never declared"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translatedUserText(c.english), c.shown) << c.english;
  }
  QCoreApplication::removeTranslator(&german);
}

}  // namespace
}  // namespace lumiwand::qt
