#include "platform/qt/UserTextTranslation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/UserText.h"

namespace lumiwand::qt {
namespace {

// %1..%9, as fillUserText reads them.
const QRegularExpression& placeholderPattern() {
  static const QRegularExpression pattern(QStringLiteral("%([1-9])"));
  return pattern;
}

// A declared text as a whole-text pattern: its placeholders capture, the rest is literal.
struct Matcher {
  UserText text;
  QRegularExpression pattern;
  std::vector<int> placeholderOrder;  // the placeholder number of each capture, 0-based
  qsizetype literalLength = 0;
};

Matcher matcherFor(const UserText& text) {
  const QString english = QString::fromUtf8(text.english);
  Matcher matcher{text, {}, {}, 0};
  QString pattern;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& hit : placeholderPattern().globalMatch(english)) {
    const QString literal = english.mid(from, hit.capturedStart() - from);
    pattern += QRegularExpression::escape(literal) + QStringLiteral("(.*)");
    matcher.literalLength += literal.size();
    matcher.placeholderOrder.push_back(hit.captured(1).toInt() - 1);
    from = hit.capturedEnd();
  }
  const QString tail = english.mid(from);
  pattern += QRegularExpression::escape(tail);
  matcher.literalLength += tail.size();
  matcher.pattern.setPattern(QRegularExpression::anchoredPattern(pattern));
  matcher.pattern.setPatternOptions(QRegularExpression::DotMatchesEverythingOption);
  return matcher;
}

// The longest literal text first, so that "Replaying %1; recording to %2" wins over
// "Replaying %1" for a text both would match.
std::vector<Matcher> buildMatchers() {
  std::vector<Matcher> matchers;
  for (const UserText& text : declaredUserTexts()) matchers.push_back(matcherFor(text));
  std::stable_sort(matchers.begin(), matchers.end(), [](const Matcher& a, const Matcher& b) {
    return a.literalLength > b.literalLength;
  });
  return matchers;
}

const std::vector<Matcher>& matchers() {
  // Declared before the first text is shown (start-up), read from then on.
  static const std::vector<Matcher> built = buildMatchers();
  return built;
}

}  // namespace

std::string translatedUserText(const std::string& english) {
  if (english.empty()) return english;
  const QString text = QString::fromStdString(english);
  for (const Matcher& matcher : matchers()) {
    const QRegularExpressionMatch match = matcher.pattern.match(text);
    if (!match.hasMatch()) continue;
    const QString translated =
        QCoreApplication::translate(matcher.text.context, matcher.text.english);
    if (translated == QString::fromUtf8(matcher.text.english)) return english;
    std::vector<std::string> parts(matcher.placeholderOrder.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto slot = static_cast<std::size_t>(matcher.placeholderOrder[i]);
      if (slot < parts.size()) {
        // A part that is itself one of the texts (a gesture's name, a sensor's label) is
        // translated too; a part is always shorter than the whole, so this ends.
        parts[slot] = translatedUserText(match.captured(static_cast<int>(i) + 1).toStdString());
      }
    }
    const std::vector<std::string_view> views(parts.begin(), parts.end());
    return fillUserText(translated.toStdString(), views);
  }
  return english;
}

QString translatedUserQText(const std::string& english) {
  return QString::fromStdString(translatedUserText(english));
}

}  // namespace lumiwand::qt
