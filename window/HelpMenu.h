#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "platform/Desktop.h"

class QAction;
class QMainWindow;
class QMenu;

namespace lumiwand::qt {

class ShortcutsDialog;

// The keyboard's way around the window: "Lumiwand Help" (F1) opens the README the package
// installs, "Keyboard Shortcuts" (Ctrl+?) lists every key, both at the top of the Help menu; F10
// opens the menu bar's first menu. Owned by the window.
class HelpMenu : public QObject {
 public:
  // Hands an address to the desktop and answers, later, whether a program took it.
  using UrlHandOff =
      std::function<void(const std::string& url, std::function<void(const HandOff&)> done)>;

  // helpFile: the README to open; a missing one is said so in a warning, never in silence.
  HelpMenu(QMainWindow& window, QMenu& helpMenu, std::string helpFile);
  // Until set, the help opens through Qt's own desktop services.
  void useHandOff(UrlHandOff handOff) { handOff_ = std::move(handOff); }

  QAction& helpAction() { return *help_; }
  QAction& shortcutsAction() { return *shortcuts_; }

 private:
  void openHelp();
  void showShortcuts();
  void openFirstMenu();
  // why: a sentence, without its full stop.
  // Logs the English text and shows it in the user's language; `pattern` takes the subject as
  // %1 and why as %2.
  void helpNotOpened(const char* pattern, const std::string& subject, const std::string& why);

  QMainWindow& window_;
  std::string helpFile_;
  QAction* help_;
  QAction* shortcuts_;
  ShortcutsDialog* dialog_ = nullptr;  // made on first use; owned by the window
  UrlHandOff handOff_;
};

// The README installed beside the program (<prefix>/share/doc/lumiwand/README.md; the build
// tree has a copy in the same place).
std::string installedHelpPath();

}  // namespace lumiwand::qt
