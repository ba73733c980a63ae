#include "window/EnterPressesDefault.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace lumiwand::qt {
namespace {

bool pressable(const QPushButton* button) {
  return button != nullptr && button->isVisible() && button->isEnabled();
}

bool isEnter(const QKeyEvent& key) {
  // Only a bare Enter: with a modifier it may be some control's own command.
  const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

}  // namespace

EnterPressesDefault::EnterPressesDefault(QWidget& window) : QObject(&window), window_(window) {
  // Key events that no control accepted travel up to the window, where this filter sees them.
  window.installEventFilter(this);
}

bool EnterPressesDefault::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (!isEnter(key)) return false;
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (pressable(focused) && focused->window() == &window_) {
    focused->animateClick();
    return true;
  }
  for (QPushButton* button : window_.findChildren<QPushButton*>()) {
    if (button->isDefault() && pressable(button) && button->window() == &window_) {
      button->animateClick();
      return true;
    }
  }
  return false;
}

}  // namespace lumiwand::qt
