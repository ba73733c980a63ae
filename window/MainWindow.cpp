#include "window/MainWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>

#include "platform/qt/AlertBox.h"
#include "platform/qt/UserTextTranslation.h"
#include "ui_DebugPanel.h"
#include "ui_MainWindow.h"
#include "window/AboutBox.h"
#include "window/EnterPressesDefault.h"
#include "window/HelpMenu.h"
#include "window/LayoutTabOrder.h"
#include "window/PreferencesDialog.h"
#include "window/ReadoutRows.h"
#include "window/RecordingDialogs.h"
#include "window/ViewAccessibility.h"
#include "window/WindowLiveView.h"
#include "window/WindowPlacement.h"

// Resources of a static library are only linked in when someone asks for them by name.
static void initLumiwandResources() { Q_INIT_RESOURCE(lumiwand); }

namespace lumiwand::qt {
namespace {

constexpr const char* kIconResource = ":/lumiwand/lumiwand.svg";
constexpr const char* kDemoBesideBinary = LUMIWAND_DEMO_BESIDE_BINARY;
// Wide enough for the widest readout a tick writes ("-2147483648") in the fixed-width font.
constexpr int kReadoutCharacters = 11;
constexpr const char* kContext = "MainWindow";

void useFixedFont(QWidget* widget) {
  widget->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void sizeReadout(QLineEdit* field) {
  useFixedFont(field);
  const int width = field->fontMetrics().horizontalAdvance(QString(kReadoutCharacters, '0'));
  field->setMinimumWidth(width);
  // Shown like a label: the window's own background, no frame, and no stop on the Tab key.
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  field->setPalette(palette);
}

// Keeps the window's place and size for the next start, taken as the user closes it.
class GeometryKeeper : public QObject {
 public:
  GeometryKeeper(QWidget* window, Preferences& preferences)
      : QObject(window), preferences_(preferences) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      preferences_.setWindowGeometry(static_cast<QWidget*>(watched)->saveGeometry());
    }
    return false;
  }

 private:
  Preferences& preferences_;
};

// Keeps the Debug button's checked state in step with the panel, however it was shown or hidden.
class PanelWatcher : public QObject {
 public:
  PanelWatcher(QWidget* panel, QAbstractButton* button) : QObject(panel), button_(button) {
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      button_->setChecked(static_cast<QWidget*>(watched)->isVisible());
    }
    return false;
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

QIcon applicationIcon() {
  initLumiwandResources();
  return QIcon(kIconResource);
}

std::string demoRecordingPath() {
  const QDir binary(QCoreApplication::applicationDirPath());
  return QDir::cleanPath(binary.filePath(kDemoBesideBinary)).toStdString();
}

MainWindow::MainWindow(Preferences& preferences)
    : preferences_(preferences),
      window_(std::make_unique<QMainWindow>()),
      ui_(std::make_unique<Ui::MainWindow>()),
      debugPanel_(new QDialog(window_.get())),
      debugUi_(std::make_unique<Ui::DebugPanel>()),
      f1bEdit_(new QLineEdit(window_.get())),
      f2bEdit_(new QLineEdit(window_.get())) {
  initLumiwandResources();
  installViewAccessibility();
  ui_->setupUi(window_.get());
  debugUi_->setupUi(debugPanel_);
  window_->setWindowIcon(applicationIcon());
  debugPanel_->setWindowIcon(window_->windowIcon());
  // The panel is a helper window of the main one: no taskbar entry of its own, and closing the
  // main window ends the program even if it shows.
  debugPanel_->setAttribute(Qt::WA_QuitOnClose, false);
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(key, debugPanel_);
    shortcut->setWhatsThis(QCoreApplication::translate("MainWindow", "Close the panel"));
    QObject::connect(shortcut, &QShortcut::activated, debugPanel_, &QWidget::hide);
  }
  new PanelWatcher(debugPanel_, ui_->debugButton);
  keepBeside(*debugPanel_, *window_);

  f1bEdit_->setObjectName("f1b");
  f2bEdit_->setObjectName("f2b");
  for (QLineEdit* hidden : {f1bEdit_, f2bEdit_}) hidden->hide();
  for (QLineEdit* field : {ui_->f1, ui_->f2, ui_->f3, ui_->f3b}) sizeReadout(field);
  new ReadoutRows(*window_, *ui_->motionBox, ui_->centralWidget);
  useFixedFont(debugUi_->debugBox);

  liveView_ = makeWindowLiveView(*ui_, preferences_.glowInWindow(),
                                 {.demoWanted = [this] { replay(demoRecordingPath()); },
                                  .replayAgainWanted = [this] { replay(replayAgainFile_); }});
  liveView_->setBladeColour(preferences_.bladeColour().rgb);
  reportTitle_ = ui_->reportButton->text();
  reportAccessibleName_ = ui_->reportButton->accessibleName();
  reportEnabled_ = ui_->reportButton->isEnabled();
  QObject::connect(ui_->actionOpenRecording, &QAction::triggered, window_.get(),
                   [this] { openRecording(); });
  QObject::connect(ui_->actionPreferences, &QAction::triggered, window_.get(),
                   [this] { showPreferences(); });
  QObject::connect(ui_->actionAbout, &QAction::triggered, window_.get(),
                   [this] { showAboutBox(window_.get()); });
  help_ = new HelpMenu(*window_, *ui_->helpMenu, installedHelpPath());
  followLayoutTabOrder(*ui_->centralWidget);
  new EnterPressesDefault(*window_);
  // A remembered geometry is fitted to the screens; otherwise the window takes its natural size,
  // as much of it as the screen has room for, and the window manager places it.
  if (window_->restoreGeometry(preferences_.windowGeometry())) {
    keepOnScreens(*window_);
  } else {
    takeNaturalSize(*window_);
  }
  boundToScreens(*window_);
  new GeometryKeeper(window_.get(), preferences_);

  f1_ = std::make_unique<LineEditField>(ui_->f1);
  f1b_ = std::make_unique<LineEditField>(f1bEdit_);
  f2_ = std::make_unique<LineEditField>(ui_->f2);
  f2b_ = std::make_unique<LineEditField>(f2bEdit_);
  f3_ = std::make_unique<LineEditField>(ui_->f3);
  f3b_ = std::make_unique<LineEditField>(ui_->f3b);
  debugBox_ = std::make_unique<PlainTextField>(debugUi_->debugBox);
  reportButton_ = std::make_unique<PushButton>(ui_->reportButton);
  powerSwitch_ = std::make_unique<CheckToggle>(ui_->powerSwitch);
  debugPane_ = std::make_unique<WindowPanel>(debugPanel_);
}

MainWindow::~MainWindow() = default;

Outlets MainWindow::outlets() {
  return Outlets{.f1 = f1_.get(),
                 .f1b = f1b_.get(),
                 .f2 = f2_.get(),
                 .f2b = f2b_.get(),
                 .f3 = f3_.get(),
                 .f3b = f3b_.get(),
                 .reportButton = reportButton_.get(),
                 .debugBox = debugBox_.get(),
                 .debugPane = debugPane_.get(),
                 .powerSwitch = powerSwitch_.get()};
}

void MainWindow::connectActions(ApplicationDelegate& delegate) {
  QObject::connect(ui_->powerSwitch, &QAbstractButton::clicked, window_.get(),
                   [&delegate] { delegate.check(); });
  // The panel follows the button's checked state whatever changed it: a click, the keyboard, or
  // an assistive tool's toggle action, which checks the button without clicking it.
  QObject::connect(ui_->debugButton, &QAbstractButton::toggled, window_.get(),
                   [this, &delegate](bool checked) {
                     // The panel moved first (Escape, or shown by the logic): nothing to ask.
                     if (checked == debugPanel_->isVisible()) return;
                     delegate.debug();
                     // The panel's own state has the last word, whatever the delegate did.
                     ui_->debugButton->setChecked(debugPanel_->isVisible());
                   });
  QObject::connect(ui_->reportButton, &QAbstractButton::clicked, window_.get(),
                   [&delegate] { delegate.report(); });
  QObject::connect(ui_->actionCheckForUpdates, &QAction::triggered, window_.get(),
                   [&delegate] { delegate.checkForUpdates(); });
  QObject::connect(ui_->actionQuit, &QAction::triggered, window_.get(),
                   [this] { window_->close(); });
}

void MainWindow::onReplayRequested(ReplayRequest request) { replayRequest_ = std::move(request); }

void MainWindow::onPreferencesChanged(std::function<void()> changed) {
  preferencesChanged_ = std::move(changed);
}

void MainWindow::resetRunView() {
  liveView_->restart();
  // Left as the last run ended it, an enabled "Nothing to report" would send a report.
  ui_->reportButton->setText(reportTitle_);
  ui_->reportButton->setAccessibleName(reportAccessibleName_);
  ui_->reportButton->setEnabled(reportEnabled_);
  debugUi_->debugBox->clear();
}

void MainWindow::showNotice(Notice topic, const std::string& text) {
  liveView_->showNotice(topic, text);
}

void MainWindow::showMotion(const MotionFrame& frame) { liveView_->showMotion(frame); }
void MainWindow::showGlow(int level, int fadeMs) { liveView_->showGlow(level, fadeMs); }
void MainWindow::offerDemo(bool offered) { liveView_->offerDemo(offered); }
void MainWindow::offerReplayAgain(const std::string& file) {
  replayAgainFile_ = file;
  liveView_->offerReplayAgain(!file.empty());
}

QAction& MainWindow::checkForUpdatesAction() { return *ui_->actionCheckForUpdates; }

void MainWindow::showUpdateCheckRunning(bool running) {
  ui_->actionCheckForUpdates->setEnabled(!running);
}

void MainWindow::leaveOutUpdateCheck() {
  ui_->appMenu->removeAction(ui_->actionCheckForUpdates);
  ui_->actionCheckForUpdates->setVisible(false);
  ui_->actionCheckForUpdates->setEnabled(false);
}
QAction& MainWindow::quitAction() { return *ui_->actionQuit; }
QAction& MainWindow::recordMotionAction() { return *ui_->actionRecordMotion; }

void MainWindow::replay(const std::string& file) {
  if (!replayRequest_) return;
  liveView_->showLoading(true);
  replayRequest_(file, [this](const std::string& problem) {
    liveView_->showLoading(false);
    if (problem.empty()) return;
    // The problem quotes the file's name and its bad line: outside text, shown as plain text.
    showWarningBox(
        window_.get(),
        QCoreApplication::translate("MainWindow", "Can't play this recording").toStdString(),
        problem);
  });
}

void MainWindow::openRecording() {
  const QString file =
      chooseRecordingToOpen(window_.get(), QString::fromStdString(demoRecordingPath()));
  if (!file.isEmpty()) replay(file.toStdString());
}

void MainWindow::showPreferences() {
  PreferencesDialog dialog(
      preferences_,
      [this] {
        liveView_->setGlowEnabled(preferences_.glowInWindow());
        liveView_->setBladeColour(preferences_.bladeColour().rgb);
        if (preferencesChanged_) preferencesChanged_();
      },
      window_.get());
  dialog.exec();
}

void MainWindow::showSensorInUse(const std::string& name) {
  const QString text =
      name.empty()
          ? QCoreApplication::translate("MainWindow", "Sensor: none")
          : QCoreApplication::translate("MainWindow", "Sensor: %1").arg(translatedUserQText(name));
  debugUi_->sensorInUse->setText(text);
  // A label's accessible name is its fixed title; a screen reader reads what it says here.
  debugUi_->sensorInUse->setAccessibleDescription(text);
}

}  // namespace lumiwand::qt
