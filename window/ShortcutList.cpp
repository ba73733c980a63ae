/*
 * Builds the rows of the shortcut list by walking the live window, so each call reflects its
 * present menus, controls and titles. Each helper appends to one shared vector, which makes the
 * call order in windowShortcuts the order of the list. Mnemonics are derived from the ampersand in
 * a widget's text, and the same text without its markers becomes the description. Rows for
 * controls in other windows also name that window.
 */
#include "window/ShortcutList.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStringList>

#include "window/LayoutTabOrder.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kContext = "ShortcutList";

// The text arrives as a variable, so callers wrap their literals in QT_TRANSLATE_NOOP for the
// translation tools to find them.
QString translated(const char* text) { return QCoreApplication::translate(kContext, text); }

QString shown(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

// "&Open Recording…" as the menu shows it: the mnemonic's marker out, a doubled one kept.
QString plainText(QString text) {
  // Doubled markers are parked as a control character while the single ones go: "Save && &Quit"
  // ends as "Save & Quit". Removing '&' first would lose both kinds.
  text.replace("&&", QChar(0x1));
  text.remove('&');
  text.replace(QChar(0x1), "&");
  return text;
}

// Where the control lives, for one outside the main window (the debug panel).
QString placed(const QString& action, const QWidget& widget, const QMainWindow& window) {
  const QWidget* home = widget.window();
  // A window without a title would only add empty brackets, so its action stays as it is.
  if (home == &window || home->windowTitle().isEmpty()) return action;
  return translated(QT_TRANSLATE_NOOP("ShortcutList", "%1 (%2 window)"))
      .arg(action, home->windowTitle());
}

void addMenus(QMainWindow& window, std::vector<ShortcutRow>& rows) {
  for (QAction* title : window.menuBar()->actions()) {
    QMenu* menu = title->menu();
    // An entry of the menu bar may be a plain action without a menu, and a hidden menu offers
    // nothing to press.
    if (menu == nullptr || !title->isVisible()) continue;
    const QString name = plainText(title->text());
    if (const QKeySequence mnemonic = QKeySequence::mnemonic(title->text()); !mnemonic.isEmpty()) {
      rows.push_back({shown(mnemonic),
                      translated(QT_TRANSLATE_NOOP("ShortcutList", "Open the %1 menu")).arg(name)});
    }
    // Only the menu's direct items are read; the contents of a submenu are not visited.
    for (const QAction* item : menu->actions()) {
      if (item->isSeparator() || !item->isVisible() || item->shortcut().isEmpty()) continue;
      rows.push_back({shown(item->shortcut()), plainText(item->text())});
    }
  }
}

void addButtons(QMainWindow& window, std::vector<ShortcutRow>& rows) {
  // The window must have a central widget by now, as it is dereferenced unchecked. Tab stops that
  // are not buttons are passed over here; addLabels lists those that a label names.
  for (const QWidget* stop : tabStopsInLayoutOrder(*window.centralWidget())) {
    const auto* button = qobject_cast<const QAbstractButton*>(stop);
    if (button == nullptr) continue;
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (!mnemonic.isEmpty()) rows.push_back({shown(mnemonic), plainText(button->text())});
  }
}

// A label's mnemonic moves the focus to the control it names.
void addLabels(QMainWindow& window, std::vector<ShortcutRow>& rows) {
  // The search is recursive and so also finds labels in child windows, which is why the row goes
  // through placed.
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
    // Without a buddy the mnemonic has no control to move the focus to.
    if (mnemonic.isEmpty() || label->buddy() == nullptr) continue;
    QString name = plainText(label->text());
    // French sets a no-break space before the colon; neither belongs in "Go to %1".
    if (name.endsWith(':')) name = name.chopped(1).trimmed();
    rows.push_back({shown(mnemonic),
                    placed(translated(QT_TRANSLATE_NOOP("ShortcutList", "Go to %1")).arg(name),
                           *label, window)});
  }
}

// The main window's own first when `inMainWindow`, else those of its helper windows.
void addDescribedShortcuts(QMainWindow& window, bool inMainWindow, std::vector<ShortcutRow>& rows) {
  for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
    if (shortcut->whatsThis().isEmpty() || !shortcut->isEnabled()) continue;
    const auto* home = qobject_cast<const QWidget*>(shortcut->parent());
    // A shortcut whose parent is no widget counts as the main window's own. Each described
    // shortcut therefore passes in exactly one of the two calls, with true or with false, and is
    // never listed twice.
    if ((home == nullptr || home->window() == &window) != inMainWindow) continue;
    QStringList keys;
    // One shortcut may answer several key sequences; they share a row, joined by commas.
    for (const QKeySequence& key : shortcut->keys()) keys << shown(key);
    const QString action = shortcut->whatsThis();
    rows.push_back({keys.join(", "), home != nullptr ? placed(action, *home, window) : action});
  }
}

}  // namespace

std::vector<ShortcutRow> windowShortcuts(QMainWindow& window) {
  std::vector<ShortcutRow> rows;
  addDescribedShortcuts(window, true, rows);
  addMenus(window, rows);
  addButtons(window, rows);
  addLabels(window, rows);
  addDescribedShortcuts(window, false, rows);
  // These last keys are written out by hand, since no action, label or shortcut object in the
  // window is read for them.
  rows.push_back({shown(QKeySequence(Qt::Key_Enter)),
                  translated(QT_TRANSLATE_NOOP(
                      "ShortcutList", "Press the focused button, or else the highlighted one"))});
  rows.push_back(
      {shown(QKeySequence(Qt::Key_Space)),
       translated(QT_TRANSLATE_NOOP("ShortcutList", "Press the focused button or switch"))});
  rows.push_back(
      {shown(QKeySequence(Qt::Key_Tab)) + ", " + shown(QKeySequence(Qt::SHIFT | Qt::Key_Tab)),
       translated(QT_TRANSLATE_NOOP("ShortcutList", "Go to the next or the previous control"))});
  return rows;
}

}  // namespace lumiwand::qt
