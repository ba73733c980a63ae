#pragma once

#include <QDialog>

class QMainWindow;
class QTableWidget;

namespace lumiwand::qt {

// "Keyboard Shortcuts": every key of the window in a small two-column table, read from the
// window each time it is shown. Not modal: it may stay open beside the window while the user
// tries the keys.
class ShortcutsDialog : public QDialog {
 public:
  explicit ShortcutsDialog(QMainWindow& window);
  // Fills the table afresh (a menu item may have come or gone) and brings the dialog up.
  void present();

 private:
  QMainWindow& window_;
  QTableWidget* table_;
};

}  // namespace lumiwand::qt
