#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace lumiwand::qt {

class ControllerHost;

// "Record Motion…" in the menu: asks for a file and records the readings to it, as --record
// does, across every later change of source; while a recording runs (--record's too) the same
// item reads "Stop Recording" and stops it. A file that can't be written is said in a warning,
// and whatever recorded before goes on.
class RecordingMenu : public QObject {
 public:
  // action and window outlive this object; host outlives every use of the menu (a click), but
  // may be gone before the menu itself is destroyed.
  RecordingMenu(QAction& action, QWidget& window, ControllerHost& host);
  ~RecordingMenu() override = default;
  RecordingMenu(const RecordingMenu&) = delete;
  RecordingMenu& operator=(const RecordingMenu&) = delete;

 private:
  void toggle();
  void showState();

  QAction& action_;
  QWidget& window_;
  ControllerHost& host_;
};

}  // namespace lumiwand::qt
