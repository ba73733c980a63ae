#include "window/QtControls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/qt/UserTextTranslation.h"

namespace lumiwand::qt {

void LineEditField::setStringValue(const std::string& text) {
  // The readouts are written on every tick, mostly with what they already show: setting that
  // again would repaint the field, announce a change to screen readers and drop a selection.
  const QString value = QString::fromStdString(text);
  if (value == edit_->text()) return;
  edit_->setText(value);
}

std::string LineEditField::stringValue() const { return edit_->text().toStdString(); }

void PlainTextField::setStringValue(const std::string& text) {
  edit_->setPlainText(QString::fromStdString(text));
}

std::string PlainTextField::stringValue() const { return edit_->toPlainText().toStdString(); }

void PushButton::setTitle(const std::string& title) {
  // The logic names its titles in English; the user reads them in their language.
  const QString text = translatedUserQText(title);
  button_->setText(text);
  button_->setAccessibleName(text);
}

std::string PushButton::title() const { return button_->text().toStdString(); }
void PushButton::setEnabled(bool enabled) { button_->setEnabled(enabled); }
bool PushButton::isEnabled() const { return button_->isEnabled(); }

void CheckToggle::setOn(bool on) { button_->setChecked(on); }
bool CheckToggle::isOn() const { return button_->isChecked(); }
void CheckToggle::setEnabled(bool enabled) { button_->setEnabled(enabled); }
bool CheckToggle::isEnabled() const { return button_->isEnabled(); }

bool WindowPanel::isVisible() const { return window_->isVisible(); }

void WindowPanel::orderFront() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WindowPanel::orderOut() { window_->hide(); }

}  // namespace lumiwand::qt
