#include "platform/qt/AlertBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <string_view>

#include "platform/Text.h"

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

// Outside text as a dialog may show it: every line escaped as the log escapes it, so that no
// control or direction character reaches the screen, and the breaks between lines kept.
QString shownText(std::string_view text) {
  std::string shown;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    shown += escapeControlCharacters(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    shown += '\n';
    start = end + 1;
  }
  return QString::fromStdString(shown);
}

// QMessageBox guesses rich text from its content unless told: outside text is never markup.
void showPlainText(QMessageBox& box, const std::string& text, const std::string& informative) {
  box.setTextFormat(Qt::PlainText);
  box.setText(shownText(text));
  if (informative.empty()) return;
  box.setInformativeText(shownText(informative));
  // The informative label guesses on its own, whatever the box was told.
  if (auto* label = box.findChild<QLabel*>(kInformativeLabelName)) {
    label->setTextFormat(Qt::PlainText);
  }
}

}  // namespace

void showWarningBox(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(title));
  box.setIcon(QMessageBox::Warning);
  showPlainText(box, text, {});
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

int runAlertBox(const AlertRequest& alert) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(kWindowTitle);
  box.setIcon(QMessageBox::Information);
  showPlainText(box, alert.messageText, alert.informativeText);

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
