#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Marks an English text for the translation catalogue (lupdate reads the macro by its name)
// without translating it: the logic words the user's texts in English, which its logs, --verbose
// and tests read; the window translates them where it shows them. Qt defines the same macro.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace lumiwand {

// One English text the logic shows the user, with %1..%9 where its variable parts go (a file
// name, a version), and the catalogue's context it is found under.
struct UserText {
  const char* context;
  const char* english;
};

// The English text with %1..%9 replaced by parts[0..8], in one pass: an inserted part (a file
// name that holds "%1") is never read as a placeholder.
std::string fillUserText(std::string_view pattern, std::span<const std::string_view> parts);
inline std::string fillUserText(std::string_view pattern,
                                std::initializer_list<std::string_view> parts) {
  return fillUserText(pattern, std::span<const std::string_view>(parts.begin(), parts.size()));
}

// The process's list of the logic's texts, which the window matches what it is given against.
// Declared once at start-up by whoever links the logic; a text not declared is shown as it is.
void declareUserTexts(std::span<const UserText> texts);
std::vector<UserText> declaredUserTexts();

}  // namespace lumiwand
