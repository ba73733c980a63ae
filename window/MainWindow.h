#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/qt/QtDesktop.h"
#include "window/QtControls.h"

class QAction;
class QIcon;
class QMainWindow;
class QWidget;
namespace Ui {
class MainWindow;
class DebugPanel;
}  // namespace Ui

namespace lumiwand::qt {

class HelpMenu;
class WindowLiveView;

// The main window and the debug panel, built from resources/MainWindow.ui and
// resources/DebugPanel.ui, with the controls the logic writes to and the live view (blade,
// plot, status line). Every widget the end-to-end tests look for carries its outlet's name as
// objectName (f1 ... debugPane, debugButton).
class MainWindow : public WindowView {
 public:
  // preferences outlives the window: the window's place and size and the glow are kept there.
  explicit MainWindow(Preferences& preferences);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Non-owning references, valid as long as this object lives.
  Outlets outlets();
  // Sends the user's four actions to the delegate, which must outlive this window.
  void connectActions(ApplicationDelegate& delegate);
  // What "Try the demo" and "Open Recording…" ask for: replay this file in place of the sensor.
  // The request calls `done`, later, on the window's thread, with an error naming the file
  // (and the line) when it can't be played, or empty once it plays; meanwhile the window says
  // "Loading…". A request made while another is loading replaces it, and the one replaced
  // never calls its `done`.
  using ReplayDone = std::function<void(const std::string& problem)>;
  using ReplayRequest = std::function<void(const std::string& file, ReplayDone done)>;
  void onReplayRequested(ReplayRequest request);
  // Called after the user changed a preference.
  void onPreferencesChanged(std::function<void()> changed);
  // Puts what the window shows of a run back as the interface description built it, for a
  // controller that takes over from another: the live view's history, the blade's count of
  // flashes, the report button, the status text. What the new controller sets (the power
  // control, and with it the blade) it sets itself.
  void resetRunView();

  // --- WindowView ---
  void showNotice(Notice topic, const std::string& text) override;
  void showMotion(const MotionFrame& frame) override;
  void showGlow(int level, int fadeMs) override;
  void offerDemo(bool offered) override;
  // "Play again" asks for the file as Open Recording… does.
  void offerReplayAgain(const std::string& file) override;
  // While a check runs its menu item is off, so a second click cannot queue another.
  void showUpdateCheckRunning(bool running) override;
  void showSensorInUse(const std::string& name) override;

  QMainWindow& window() { return *window_; }
  QWidget& debugPanel() { return *debugPanel_; }
  QAction& checkForUpdatesAction();
  // Takes "Check for Updates…" out of the menu, for a build without the update check.
  void leaveOutUpdateCheck();
  QAction& quitAction();
  HelpMenu& helpMenu() { return *help_; }
  QAction& recordMotionAction();

 private:
  void replay(const std::string& file);
  void openRecording();
  void showPreferences();

  Preferences& preferences_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<Ui::MainWindow> ui_;
  QDialog* debugPanel_;  // owned by window_
  std::unique_ptr<Ui::DebugPanel> debugUi_;
  // The plot, the blade and the status line, or nothing in a build without the live view.
  std::unique_ptr<WindowLiveView> liveView_;
  QLineEdit* f1bEdit_;  // never shown: no operation writes these two after start-up
  QLineEdit* f2bEdit_;

  std::unique_ptr<LineEditField> f1_, f1b_, f2_, f2b_, f3_, f3b_;
  std::unique_ptr<PlainTextField> debugBox_;
  std::unique_ptr<PushButton> reportButton_;
  std::unique_ptr<CheckToggle> powerSwitch_;
  std::unique_ptr<WindowPanel> debugPane_;
  // The report button as the interface description made it, for a new run.
  QString reportTitle_;
  QString reportAccessibleName_;
  bool reportEnabled_ = false;
  HelpMenu* help_ = nullptr;  // owned by window_
  ReplayRequest replayRequest_;
  std::string replayAgainFile_;
  std::function<void()> preferencesChanged_;
};

// The application icon from the built-in resources.
QIcon applicationIcon();

// The demo recording that ships beside the program (share/lumiwand/motion/demo.motion).
std::string demoRecordingPath();

}  // namespace lumiwand::qt
