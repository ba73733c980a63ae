#include "platform/qt/AlertBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "platform/Text.h"

namespace lumiwand::qt {
namespace {

constexpr const char* kFallbackDefaultTitle = QT_TRANSLATE_NOOP("Alert", "OK");
constexpr const char* kWindowTitle = "Lumiwand";
// QMessageBox's own name for the label that shows the informative text.
constexpr const char* kInformativeLabelName = "qt_msgbox_informativelabel";
constexpr const char* kDetailLabelName = "alertDetail";
// Room the window manager takes beside the title: its buttons, the icon and the margins.
constexpr int kTitleBarAllowance = 160;
// A line of text longer than this many characters is wrapped.
constexpr int kReadableLineChars = 64;
// The information icon and the space beside it.
constexpr int kIconColumnWidth = 72;

// Facts below the informative text, in a label of their own so the prescribed text stays whole.
// QMessageBox lays out its grid itself; the label goes in above the buttons.
void addDetail(QMessageBox& box, const std::string& detail) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* buttons = box.findChild<QDialogButtonBox*>();
  auto* informative = box.findChild<QLabel*>(kInformativeLabelName);
  if (grid == nullptr || buttons == nullptr) return;
  auto* label = new QLabel(QString::fromStdString(detail), &box);
  label->setObjectName(kDetailLabelName);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int index = informative != nullptr ? grid->indexOf(informative) : -1;
  int row = 0;
  int textColumn = 2;
  int rowSpan = 0;
  int columnSpan = 0;
  if (index >= 0) grid->getItemPosition(index, &row, &textColumn, &rowSpan, &columnSpan);
  grid->removeWidget(buttons);
  const int detailRow = grid->rowCount();
  grid->addWidget(label, detailRow, textColumn);
  grid->addWidget(buttons, detailRow + 1, 0, 1, grid->columnCount());
}

// The box is at least as wide as its whole window title, which the window manager would cut,
// and wide enough that a sentence of the informative text reads on one line (up to a readable
// width), rather than QMessageBox's narrow column that breaks it into fragments.
void fitContent(QMessageBox& box, const std::string& informative) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QFontMetrics metrics(box.font());
  int widest = 0;
  for (const QString& line : QString::fromStdString(informative).split('\n')) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  widest = std::min(widest, metrics.averageCharWidth() * kReadableLineChars) + kIconColumnWidth;
  const int titleWidth = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarAllowance;
  grid->addItem(
      new QSpacerItem(std::max(titleWidth, widest), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
      grid->rowCount(), 0, 1, grid->columnCount());
}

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
      box,
      noButtons ? QCoreApplication::translate("Alert", kFallbackDefaultTitle).toStdString()
                : alert.defaultButton,
      QMessageBox::AcceptRole);
  QPushButton* alternateButton = addButton(box, alert.alternateButton, QMessageBox::RejectRole);
  QPushButton* otherButton = addButton(box, alert.otherButton, QMessageBox::ActionRole);
  if (defaultButton != nullptr) {
    box.setDefaultButton(defaultButton);
    // Escape or closing the box dismisses it: the default answer, never the alternate one,
    // which may open a download page.
    box.setEscapeButton(defaultButton);
  }

  if (!alert.detailText.empty()) addDetail(box, alert.detailText);
  fitContent(box, alert.informativeText);

  box.exec();
  const auto* clicked = box.clickedButton();
  if (clicked != nullptr && clicked == alternateButton) return kAlertAlternate;
  if (clicked != nullptr && clicked == otherButton) return kAlertOther;
  return kAlertDefault;
}

}  // namespace lumiwand::qt
