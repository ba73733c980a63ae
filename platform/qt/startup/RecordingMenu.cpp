#include "platform/qt/startup/RecordingMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/qt/AlertBox.h"
#include "platform/qt/startup/ControllerHost.h"
#include "window/RecordingDialogs.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kStartTitle = QT_TRANSLATE_NOOP("RecordingMenu", "&Record Motion…");
constexpr const char* kStopTitle = QT_TRANSLATE_NOOP("RecordingMenu", "Stop &Recording");
constexpr const char* kStartTip =
    QT_TRANSLATE_NOOP("RecordingMenu", "Write every good motion reading to a file that replays it");
constexpr const char* kStopTip =
    QT_TRANSLATE_NOOP("RecordingMenu", "Stop recording; the file keeps what was recorded");
constexpr const char* kRefusedTitle = QT_TRANSLATE_NOOP("RecordingMenu", "Can't record motion");

QString translated(const char* text) { return QCoreApplication::translate("RecordingMenu", text); }

}  // namespace

RecordingMenu::RecordingMenu(QAction& action, QWidget& window, ControllerHost& host)
    : QObject(&window), action_(action), window_(window), host_(host) {
  QObject::connect(&action_, &QAction::triggered, this, [this] { toggle(); });
  // The guard, not a hook taken back at destruction: start-up ends the host before the window
  // and this menu with it, and whichever goes first, the other must not reach it.
  host_.onRecordingStopped([menu = QPointer<RecordingMenu>(this)] {
    if (menu != nullptr) menu->showState();
  });
  showState();
}

void RecordingMenu::toggle() {
  if (!host_.recordingFile().empty()) {
    host_.stopRecording();
  } else {
    const QString file = chooseRecordingToWrite(&window_);
    if (file.isEmpty()) return;
    // The name reaches the file system byte for byte, as a --record argument does.
    const std::string problem = host_.startRecording(QFile::encodeName(file).toStdString());
    if (!problem.empty())
      showWarningBox(&window_, translated(kRefusedTitle).toStdString(), problem);
  }
  showState();
}

void RecordingMenu::showState() {
  const bool recording = !host_.recordingFile().empty();
  action_.setText(translated(recording ? kStopTitle : kStartTitle));
  action_.setToolTip(translated(recording ? kStopTip : kStartTip));
}

}  // namespace lumiwand::qt
