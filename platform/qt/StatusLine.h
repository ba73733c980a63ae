#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "platform/Desktop.h"

class QLabel;
class QPushButton;

namespace lumiwand::qt {

// The line under the plot that says in plain words what is going on: one text per topic, the
// most urgent one shown, the "Try the demo" button while a sensor is missing, and "Play again"
// once a replay has ended. While a
// recording chosen in the window loads, it says "Loading…" over them all. Screen readers know it
// as the window's status bar; the text it shows is the text they read.
class StatusLine : public QWidget {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  void setNotice(Notice topic, const std::string& text);
  void setDemoOffered(bool offered);
  void setReplayAgainOffered(bool offered);
  void setLoading(bool loading);
  QString text() const;
  QPushButton& demoButton() { return *demo_; }
  QPushButton& playAgainButton() { return *again_; }

 private:
  void refresh();

  std::map<Notice, std::string> notices_;  // ordered by urgency: the enum's order
  bool loading_ = false;
  QLabel* label_;
  QPushButton* demo_;
  QPushButton* again_;
};

}  // namespace lumiwand::qt
