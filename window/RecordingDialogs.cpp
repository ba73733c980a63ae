/*
 * Runs the two file dialogs for motion recordings, one to open and one to write, and returns the
 * chosen path or an empty string on cancel. Opening starts in the folder computed from the shipped
 * recording. Writing starts in the home folder with a suggested name, then adds the suffix and
 * asks a second question if that lands on an existing file.
 */
#include "window/RecordingDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace lumiwand::qt {
namespace {

constexpr const char* kContext = "RecordingDialogs";
const QString kRecordingSuffix = QStringLiteral("motion");
const QString kSuggestedName = QStringLiteral("my-swing.motion");

QString recordingsFilter() {
  return QCoreApplication::translate("RecordingDialogs", "Motion recordings (*.motion)");
}
QString allFilesFilter() {
  return QCoreApplication::translate("RecordingDialogs", "All files (*)");
}
QString recordTitle() { return QCoreApplication::translate("RecordingDialogs", "Record Motion"); }

}  // namespace

RecordingDialogStart openRecordingStart(const QString& shippedRecording) {
  const QFileInfo shipped(shippedRecording);
  // The empty path is ruled out first because its directory would resolve to the current one. Only
  // the folder has to exist, not the recording itself.
  const QString folder = !shippedRecording.isEmpty() && shipped.dir().exists()
                             ? shipped.absolutePath()
                             : QDir::homePath();
  return RecordingDialogStart{folder, {recordingsFilter(), allFilesFilter()}};
}

QString withRecordingSuffix(const QString& file) {
  // The match is case-sensitive and looks only at the end: "swing" becomes "swing.motion" and
  // "swing.txt" becomes "swing.txt.motion". An empty name stays empty, so a cancelled dialog is
  // still recognisable as one.
  if (file.isEmpty() || file.endsWith('.' + kRecordingSuffix)) return file;
  return file + '.' + kRecordingSuffix;
}

QString chooseRecordingToOpen(QWidget* parent, const QString& shippedRecording) {
  const RecordingDialogStart start = openRecordingStart(shippedRecording);
  return QFileDialog::getOpenFileName(
      parent, QCoreApplication::translate("RecordingDialogs", "Open Recording"), start.folder,
      start.filters.join(";;"));
}

QString chooseRecordingToWrite(QWidget* parent) {
  const QString chosen =
      QFileDialog::getSaveFileName(parent, recordTitle(), QDir::home().filePath(kSuggestedName),
                                   QStringList{recordingsFilter(), allFilesFilter()}.join(";;"));
  QString file = withRecordingSuffix(chosen);
  // The dialog asked about replacing the name it was given, not the one with the suffix.
  if (file != chosen && QFileInfo::exists(file)) {
    QMessageBox ask(QMessageBox::Question, recordTitle(),
                    QCoreApplication::translate(
                        "RecordingDialogs", "%1 already exists. Replace it with the new recording?")
                        .arg(QFileInfo(file).fileName()),
                    QMessageBox::Yes | QMessageBox::Cancel, parent);
    ask.setTextFormat(Qt::PlainText);  // a file name, never markup
    ask.setDefaultButton(QMessageBox::Cancel);
    // Escape counts as Cancel too, and the empty result is the same one a cancelled file dialog
    // gives.
    if (ask.exec() != QMessageBox::Yes) return {};
  }
  return file;
}

}  // namespace lumiwand::qt
