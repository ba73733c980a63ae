#pragma once

#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/Desktop.h"

class QLabel;
class QPushButton;

namespace lumiwand::qt {

// The lines under the plot that say in plain words what is going on. The first says what the
// blade is doing (the sensor, the sound, what plays): one text per topic, the most urgent one
// shown. The second, shown only while it has something to say, answers the user's last action
// (the report, the update check), so that answer never hides the first line. Beside them, the
// "Try the demo" button while a sensor is missing, then the window's default button, and "Play
// again" once a replay has ended. While a recording chosen in the window loads, the first line
// says "Loading…". Screen readers know it as the window's status bar; the texts it shows are the
// texts they read.
class StatusLine : public QWidget {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  void setNotice(Notice topic, const std::string& text);
  void setDemoOffered(bool offered);
  void setReplayAgainOffered(bool offered);
  void setLoading(bool loading);
  // What the first line says: the state.
  QString text() const;
  // What the second line says: the last action's answer, empty when hidden.
  QString actionText() const;
  QPushButton& demoButton() { return *demo_; }
  QPushButton& playAgainButton() { return *again_; }

 private:
  void refresh();

  std::map<Notice, std::string> states_;  // ordered by urgency: the enum's order
  std::vector<Notice> actions_;           // the latest action's topic first
  std::map<Notice, std::string> actionTexts_;
  bool loading_ = false;
  QLabel* label_;
  QLabel* actionLabel_;
  QPushButton* demo_;
  QPushButton* again_;
};

}  // namespace lumiwand::qt
