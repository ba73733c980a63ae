#pragma once

#include <QString>
#include <vector>

class QMainWindow;

namespace lumiwand::qt {

// One line of the "Keyboard Shortcuts" list: the keys as the desktop writes them ("Ctrl+O",
// "Alt+T") and what they do.
struct ShortcutRow {
  QString keys;
  QString action;
  bool operator==(const ShortcutRow&) const = default;
};

// Every key the window answers, read from the window itself so the list cannot fall behind it:
// the menus' mnemonics and their items' shortcuts, the controls' mnemonics (Tab order), the
// window's own shortcuts that carry a description (QShortcut's whatsThis; the window's helper
// windows included, with their title), then the keys every window has (Enter, Space, Tab).
std::vector<ShortcutRow> windowShortcuts(QMainWindow& window);

}  // namespace lumiwand::qt
