#pragma once

#include <QObject>

class QWidget;

namespace lumiwand::qt {

// Gives a main window what a dialog has: Enter presses the focused push button, or else the
// window's default push button (visible and enabled), as long as no control took the key for
// itself. Lives as long as the window, which owns it.
class EnterPressesDefault : public QObject {
 public:
  explicit EnterPressesDefault(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
};

}  // namespace lumiwand::qt
