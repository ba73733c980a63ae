#pragma once

#include <memory>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/qt/QtControls.h"

class QAction;
class QIcon;
class QMainWindow;
class QWidget;
namespace Ui {
class MainWindow;
class DebugPanel;
}  // namespace Ui

namespace lumiwand::qt {

// The main window and the debug panel, built from resources/MainWindow.ui and
// resources/DebugPanel.ui, with the controls the logic writes to. Every widget the end-to-end
// tests look for carries its outlet's name as objectName (f1 ... debugPane, debugButton).
class MainWindow {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Non-owning references, valid as long as this object lives.
  Outlets outlets();
  // Sends the user's four actions to the delegate, which must outlive this window.
  void connectActions(ApplicationDelegate& delegate);

  QMainWindow& window() { return *window_; }
  QWidget& debugPanel() { return *debugPanel_; }
  QAction& checkForUpdatesAction();
  QAction& quitAction();

 private:
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<Ui::MainWindow> ui_;
  QWidget* debugPanel_;  // owned by window_
  std::unique_ptr<Ui::DebugPanel> debugUi_;

  std::unique_ptr<LineEditField> f1_, f1b_, f2_, f2b_, f3_, f3b_;
  std::unique_ptr<PlainTextField> debugBox_;
  std::unique_ptr<PushButton> reportButton_;
  std::unique_ptr<CheckToggle> powerSwitch_;
  std::unique_ptr<WindowPanel> debugPane_;
};

// The application icon from the built-in resources.
QIcon applicationIcon();

}  // namespace lumiwand::qt
