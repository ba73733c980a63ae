/*
 * Adds the help entries and the menu key to a window and opens the help file through a replaceable
 * hand-off. The constructor wires each action to a private method; openHelp() checks the file
 * first, then passes its URL to handOff_, whose answer may come during the call or later. Both
 * ways of failing end in helpNotOpened(), which logs in English and warns in the user's language.
 */
#include "window/HelpMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QUrl>

#include "platform/Log.h"
#include "platform/qt/AlertBox.h"
#include "platform/qt/UserTextTranslation.h"
#include "window/ShortcutsDialog.h"

namespace lumiwand::qt {
namespace {

constexpr std::string_view kLogTopic = "help";
// The README the Help menu opens, seen from the program's folder (cmake/Install.cmake).
constexpr const char* kHelpBesideBinary = LUMIWAND_HELP_BESIDE_BINARY;
constexpr const char* kContext = "HelpMenu";
constexpr const char* kProblemTitle = QT_TRANSLATE_NOOP("HelpMenu", "Can't open the help");
constexpr const char* kManualHint =
    QT_TRANSLATE_NOOP("HelpMenu", "The manual is also there in a terminal: man lumiwand");
constexpr const char* kHelpMissing = QT_TRANSLATE_NOOP(
    "HelpMenu", "The help file %1 is missing; reinstalling Lumiwand puts it back");
constexpr const char* kNotOpened = QT_TRANSLATE_NOOP("HelpMenu", "No program opened %1 (%2)");

// Finds only texts marked with the kContext context; any other comes back as it went in.
std::string translated(const char* text) {
  return QCoreApplication::translate(kContext, text).toStdString();
}
// "Ctrl+?": the key most desktops give their list of shortcuts.
const QKeySequence kShortcutsKey(Qt::CTRL | Qt::Key_Question);

void logLine(LogLevel level, const std::string& text) {
  processLog().write({.level = level, .topic = kLogTopic, .text = text});
}

// openUrl() answers at once, so done runs before the hand-off returns, though callers must also
// cope with a later answer.
HelpMenu::UrlHandOff desktopServices() {
  return [](const std::string& url, const std::function<void(const HandOff&)>& done) {
    const bool taken = QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    done(HandOff{taken, taken ? std::string() : kUrlRefused});
  };
}

}  // namespace

std::string installedHelpPath() {
  const QDir binary(QCoreApplication::applicationDirPath());
  // cleanPath() folds the ".." parts as text and does not ask whether the file exists; openHelp()
  // checks that. From /usr/bin, "../share/x" becomes "/usr/share/x".
  return QDir::cleanPath(binary.filePath(kHelpBesideBinary)).toStdString();
}

HelpMenu::HelpMenu(QMainWindow& window, QMenu& helpMenu, std::string helpFile)
    : QObject(&window),
      window_(window),
      helpFile_(std::move(helpFile)),
      help_(new QAction(QCoreApplication::translate("HelpMenu", "Lumiwand &Help"), &window)),
      shortcuts_(
          new QAction(QCoreApplication::translate("HelpMenu", "&Keyboard Shortcuts"), &window)),
      handOff_(desktopServices()) {
  help_->setObjectName("actionHelp");
  help_->setShortcut(QKeySequence(Qt::Key_F1));
  shortcuts_->setObjectName("actionKeyboardShortcuts");
  shortcuts_->setShortcut(kShortcutsKey);
  // A null first makes insertActions() append, so an empty menu gets both entries without a
  // trailing separator.
  QAction* first = helpMenu.actions().isEmpty() ? nullptr : helpMenu.actions().first();
  helpMenu.insertActions(first, {help_, shortcuts_});
  if (first != nullptr) helpMenu.insertSeparator(first);
  connect(help_, &QAction::triggered, this, [this] { openHelp(); });
  connect(shortcuts_, &QAction::triggered, this, [this] { showShortcuts(); });

  // As on other desktops; Qt itself only offers Alt for the menu bar.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), &window);
  menuKey->setObjectName("menuKey");
  menuKey->setWhatsThis(QCoreApplication::translate("HelpMenu", "Open the first menu"));
  connect(menuKey, &QShortcut::activated, this, [this] { openFirstMenu(); });
}

void HelpMenu::openFirstMenu() {
  QMenuBar* bar = window_.menuBar();
  for (QAction* title : bar->actions()) {
    if (title->menu() == nullptr || !title->isVisible() || !title->isEnabled()) continue;
    bar->setActiveAction(title);
    // Opened from the keyboard, its first item is ready for the arrow keys and Enter.
    for (QAction* item : title->menu()->actions()) {
      if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
      title->menu()->setActiveAction(item);
      break;
    }
    // Stop at the first usable title, even when its menu has no item to highlight.
    return;
  }
}

void HelpMenu::showShortcuts() {
  if (dialog_ == nullptr) dialog_ = new ShortcutsDialog(window_);
  dialog_->present();
}

void HelpMenu::openHelp() {
  const QFileInfo file(QString::fromStdString(helpFile_));
  if (!file.isFile() || !file.isReadable()) {
    helpNotOpened(kHelpMissing, helpFile_, {});
    return;
  }
  const std::string url = QUrl::fromLocalFile(file.absoluteFilePath()).toString().toStdString();
  logLine(LogLevel::kInfo, "Opening the help: " + url);
  // The answer may come after the window and this object are gone; the pointer then reads null and
  // the answer is dropped. url is captured by value for the same reason.
  const QPointer<HelpMenu> alive(this);
  handOff_(url, [alive, url](const HandOff& result) {
    if (alive.isNull() || result.taken) return;
    alive->helpNotOpened(kNotOpened, url, result.why);
  });
}

void HelpMenu::helpNotOpened(const char* pattern, const std::string& subject,
                             const std::string& why) {
  logLine(LogLevel::kError, "Help not opened. " + fillUserText(pattern, {subject, why}));
  // The pattern is translated before it is filled, because a text with the file name already in it
  // would match no translation.
  const std::string shown = fillUserText(translated(pattern), {subject, translatedUserText(why)});
  // The full stop is added here, which is why the patterns end without one.
  showWarningBox(&window_, translated(kProblemTitle), shown + ".\n" + translated(kManualHint));
}

}  // namespace lumiwand::qt
