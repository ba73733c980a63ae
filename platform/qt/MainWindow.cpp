/*
 * Builds the main window and the debug panel from their generated forms, then wraps the widgets in
 * the control objects that outlets() hands to the logic as plain pointers. User actions take the
 * opposite way: connectActions() ties widget signals to calls on the delegate. The control objects
 * are made once, in the constructor, so the pointers stay the same for the life of the window.
 */
#include "platform/qt/MainWindow.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QMainWindow>

#include "ui_DebugPanel.h"
#include "ui_MainWindow.h"

// Resources of a static library are only linked in when someone asks for them by name.
static void initLumiwandResources() { Q_INIT_RESOURCE(lumiwand); }

namespace lumiwand::qt {
namespace {

constexpr const char* kIconResource = ":/lumiwand/lumiwand.svg";
// Wide enough for the widest readout ("-2147483648") in the fixed-width font.
constexpr int kReadoutCharacters = 12;

void useFixedFont(QWidget* widget) {
  widget->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Sets the font first, because the width is measured in it. Twelve zeros leave one character to
// spare beyond the eleven of the widest readout; the field may still grow.
void sizeReadout(QLineEdit* field) {
  useFixedFont(field);
  const int width = field->fontMetrics().horizontalAdvance(QString(kReadoutCharacters, '0'));
  field->setMinimumWidth(width);
}

}  // namespace

// The resources are registered before the path is looked up, so the icon can be asked for before a
// window exists.
QIcon applicationIcon() {
  initLumiwandResources();
  return QIcon(kIconResource);
}

MainWindow::MainWindow()
    : window_(std::make_unique<QMainWindow>()),
      ui_(std::make_unique<Ui::MainWindow>()),
      debugPanel_(new QWidget(window_.get(), Qt::Window)),
      debugUi_(std::make_unique<Ui::DebugPanel>()) {
  // setupUi() creates the widgets, so it has to run before any ui_ or debugUi_ pointer below is
  // used.
  ui_->setupUi(window_.get());
  debugUi_->setupUi(debugPanel_);
  window_->setWindowIcon(applicationIcon());
  debugPanel_->setWindowIcon(window_->windowIcon());
  // The panel is a helper window: closing the main window ends the program even if it shows.
  debugPanel_->setAttribute(Qt::WA_QuitOnClose, false);

  for (QLineEdit* field : {ui_->f1, ui_->f2, ui_->f3, ui_->f3b, ui_->f1b, ui_->f2b}) {
    sizeReadout(field);
  }
  useFixedFont(debugUi_->debugBox);

  f1_ = std::make_unique<LineEditField>(ui_->f1);
  f1b_ = std::make_unique<LineEditField>(ui_->f1b);
  f2_ = std::make_unique<LineEditField>(ui_->f2);
  f2b_ = std::make_unique<LineEditField>(ui_->f2b);
  f3_ = std::make_unique<LineEditField>(ui_->f3);
  f3b_ = std::make_unique<LineEditField>(ui_->f3b);
  debugBox_ = std::make_unique<PlainTextField>(debugUi_->debugBox);
  reportButton_ = std::make_unique<PushButton>(ui_->reportButton);
  powerSwitch_ = std::make_unique<CheckToggle>(ui_->powerSwitch);
  debugPane_ = std::make_unique<WindowPanel>(debugPanel_);
}

// Defined here, where the generated Ui classes are complete, as the unique_ptr members need to
// delete them. Members go in reverse order: the control objects first and window_ last, which
// takes the debug panel with it as its child.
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

// Meant to be called once, as a second call would make each click act twice. The window is the
// context object, so the connections end with it. clicked, unlike toggled, is not emitted when
// code sets the switch with setChecked(), so only a click leads to check().
void MainWindow::connectActions(ApplicationDelegate& delegate) {
  QObject::connect(ui_->powerSwitch, &QAbstractButton::clicked, window_.get(),
                   [&delegate] { delegate.check(); });
  QObject::connect(ui_->debugButton, &QAbstractButton::clicked, window_.get(),
                   [&delegate] { delegate.debug(); });
  QObject::connect(ui_->reportButton, &QAbstractButton::clicked, window_.get(),
                   [&delegate] { delegate.report(); });
  QObject::connect(ui_->actionCheckForUpdates, &QAction::triggered, window_.get(),
                   [&delegate] { delegate.checkForUpdates(); });
  // Quitting closes the window, so it takes the same path as the user closing it.
  QObject::connect(ui_->actionQuit, &QAction::triggered, window_.get(),
                   [this] { window_->close(); });
}

QAction& MainWindow::checkForUpdatesAction() { return *ui_->actionCheckForUpdates; }
QAction& MainWindow::quitAction() { return *ui_->actionQuit; }

}  // namespace lumiwand::qt
