#pragma once

namespace lumiwand::qt {

// Qt's own translations (its standard dialogs and buttons) and ours, for the user's languages
// as the locale gives them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Ours are found beside the
// program as its sounds are. A language without a translation stays English, quietly. Needs
// the application object; the layout direction follows what the translation declares, as Qt
// reads it, unless -reverse forced right-to-left.
void installTranslations();

}  // namespace lumiwand::qt
