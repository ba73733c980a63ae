#pragma once

#include "platform/Controls.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace lumiwand::qt {

// The controls of the interface description as the logic sees them. Each wraps a widget that
// the window owns; the wrapper never outlives the window.

class LineEditField : public TextField {
 public:
  explicit LineEditField(QLineEdit* edit) : edit_(edit) {}
  void setStringValue(const std::string& text) override;
  std::string stringValue() const override;

 private:
  QLineEdit* edit_;
};

class PlainTextField : public TextField {
 public:
  explicit PlainTextField(QPlainTextEdit* edit) : edit_(edit) {}
  void setStringValue(const std::string& text) override;
  std::string stringValue() const override;

 private:
  QPlainTextEdit* edit_;
};

// Screen readers announce a push button by its accessible name, so a new title renames it too.
class PushButton : public Button {
 public:
  explicit PushButton(QPushButton* button) : button_(button) {}
  void setTitle(const std::string& title) override;
  std::string title() const override;
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;

 private:
  QPushButton* button_;
};

// A checkable button whose action is wired to `clicked`, which only the user's own click
// emits: setting the state from the logic never sends the action back.
class CheckToggle : public Toggle {
 public:
  explicit CheckToggle(QAbstractButton* button) : button_(button) {}
  void setOn(bool on) override;
  bool isOn() const override;
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;

 private:
  QAbstractButton* button_;
};

class WindowPanel : public Panel {
 public:
  explicit WindowPanel(QWidget* window) : window_(window) {}
  bool isVisible() const override;
  void orderFront() override;
  void orderOut() override;

 private:
  QWidget* window_;
};

}  // namespace lumiwand::qt
