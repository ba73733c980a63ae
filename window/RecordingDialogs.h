#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace lumiwand::qt {

// Where a file dialog for recordings opens and which files it lists.
struct RecordingDialogStart {
  QString folder;
  QStringList filters;  // the first one is chosen
};

// Open Recording… opens in the folder of the shipped recordings, the folder that holds
// shippedRecording, so the demo and its companions are one click away; the home folder when that
// folder is missing (a build that ships none).
RecordingDialogStart openRecordingStart(const QString& shippedRecording);

// The name a recording is written to: a name without the recordings' suffix gets it, so that
// Open Recording… lists the file.
QString withRecordingSuffix(const QString& file);

// Asks which recording to open; empty when the user cancels.
QString chooseRecordingToOpen(QWidget* parent, const QString& shippedRecording);
// Asks where to record the motion, the suffix added when missing; a name the suffix changed
// that already exists is replaced only when the user agrees. Empty when the user cancels.
QString chooseRecordingToWrite(QWidget* parent);

}  // namespace lumiwand::qt
