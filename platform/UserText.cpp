/*
 * Fills numbered placeholders in text patterns and keeps one process-wide list of declared texts;
 * a mutex guards that list, and readers get a copy they can walk without holding the lock.
 */
#include "platform/UserText.h"

#include <mutex>

namespace lumiwand {
namespace {

constexpr char kPlaceholderMark = '%';
constexpr char kFirstPlaceholder = '1';
constexpr char kLastPlaceholder = '9';

struct Declared {
  std::mutex mutex;
  std::vector<UserText> texts;
};

Declared& declared() {
  // Built on first use, so a declaration made during static initialisation finds the list ready.
  static Declared list;
  return list;
}

}  // namespace

std::string fillUserText(std::string_view pattern, std::span<const std::string_view> parts) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool placeholder = pattern[i] == kPlaceholderMark && i + 1 < pattern.size() &&
                             pattern[i + 1] >= kFirstPlaceholder &&
                             pattern[i + 1] <= kLastPlaceholder;
    // parts.size() means "nothing to insert": with two parts, %3 gives index 2, fails the test
    // below and stays in the text as written.
    const auto index =
        placeholder ? static_cast<std::size_t>(pattern[i + 1] - kFirstPlaceholder) : parts.size();
    if (index < parts.size()) {
      text += parts[index];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

void declareUserTexts(std::span<const UserText> texts) {
  Declared& list = declared();
  const std::scoped_lock lock(list.mutex);
  list.texts.insert(list.texts.end(), texts.begin(), texts.end());
}

std::vector<UserText> declaredUserTexts() {
  Declared& list = declared();
  const std::scoped_lock lock(list.mutex);
  return list.texts;
}

}  // namespace lumiwand
