#include "platform/qt/AlertBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace lumiwand::qt {
namespace {

constexpr const char* kFallbackDefaultTitle = "OK";
constexpr const char* kWindowTitle = "Lumiwand";
// QMessageBox's own name for the label that shows the informative text.
constexpr const char* kInformativeLabelName = "qt_msgbox_informativelabel";

QPushButton* addButton(QMessageBox& box, const std::string& title, QMessageBox::ButtonRole role) {
  if (title.empty()) return nullptr;
  return box.addButton(QString::fromStdString(title), role);
}

}  // namespace

int runAlertBox(const AlertRequest& alert) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(kWindowTitle);
  box.setIcon(QMessageBox::Information);
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(alert.messageText));
  if (!alert.informativeText.empty()) {
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // The informative label guesses rich text on its own; outside text must never be markup.
    if (auto* label = box.findChild<QLabel*>(kInformativeLabelName)) {
      label->setTextFormat(Qt::PlainText);
    }
  }

  const bool noButtons =
      alert.defaultButton.empty() && alert.alternateButton.empty() && alert.otherButton.empty();
  QPushButton* defaultButton = addButton(
      box, noButtons ? kFallbackDefaultTitle : alert.defaultButton, QMessageBox::AcceptRole);
  QPushButton* alternateButton = addButton(box, alert.alternateButton, QMessageBox::RejectRole);
  QPushButton* otherButton = addButton(box, alert.otherButton, QMessageBox::ActionRole);
  if (defaultButton != nullptr) {
    box.setDefaultButton(defaultButton);
    // Escape or closing the box dismisses it: the default answer, never the alternate one,
    // which may open a download page.
    box.setEscapeButton(defaultButton);
  }

  box.exec();
  const auto* clicked = box.clickedButton();
  if (clicked != nullptr && clicked == alternateButton) return kAlertAlternate;
  if (clicked != nullptr && clicked == otherButton) return kAlertOther;
  return kAlertDefault;
}

}  // namespace lumiwand::qt
