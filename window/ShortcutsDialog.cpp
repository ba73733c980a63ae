/*
 * Shows the window's shortcuts in a read-only table with a Close button. The constructor builds
 * the empty table once; present fills it from windowShortcuts, sizes it to its content and brings
 * the dialog to the front. Call present rather than show, or the rows will be missing or stale.
 */
#include "window/ShortcutsDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableWidget>
#include <QVBoxLayout>

#include "window/ShortcutList.h"

namespace lumiwand::qt {
namespace {

constexpr int kKeysColumn = 0;
constexpr int kActionColumn = 1;

QTableWidgetItem* cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Leaving out the editable flag keeps the cell read-only, while its text can still be selected.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// The main window is the Qt parent and deletes the dialog, so the reference kept here stays usable
// for the dialog's life.
ShortcutsDialog::ShortcutsDialog(QMainWindow& window)
    : QDialog(&window), window_(window), table_(new QTableWidget(0, 2, this)) {
  setObjectName("shortcutsDialog");
  setWindowTitle(QCoreApplication::translate("ShortcutsDialog", "Keyboard Shortcuts"));
  table_->setObjectName("shortcutsTable");
  table_->setAccessibleName(QCoreApplication::translate("ShortcutsDialog", "Keyboard shortcuts"));
  table_->setHorizontalHeaderLabels({QCoreApplication::translate("ShortcutsDialog", "Shortcut"),
                                     QCoreApplication::translate("ShortcutsDialog", "Action")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so it arrives as rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(buttons);
}

void ShortcutsDialog::present() {
  const std::vector<ShortcutRow> rows = windowShortcuts(window_);
  // On a later call this also drops surplus rows: going from 20 shortcuts to 18 removes the last
  // two.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const ShortcutRow& shortcut = rows[static_cast<std::size_t>(row)];
    // The table owns the items it is given and deletes those they replace, so refilling leaks
    // nothing.
    table_->setItem(row, kKeysColumn, cell(shortcut.keys));
    table_->setItem(row, kActionColumn, cell(shortcut.action));
  }
  // Columns and rows take their final sizes before the lengths below are added up.
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
  // Tall and wide enough for every row, so the list reads at a glance without scrolling.
  const int width = table_->horizontalHeader()->length() + 2 * table_->frameWidth();
  // The hidden vertical header still tracks the rows, so its length is the sum of their heights.
  const int height = table_->horizontalHeader()->height() + table_->verticalHeader()->length() +
                     2 * table_->frameWidth();
  table_->setMinimumSize(width, height);
  adjustSize();
  // When the dialog is already open, show changes nothing; the two calls after it bring it
  // forward.
  show();
  raise();
  activateWindow();
}

}  // namespace lumiwand::qt
